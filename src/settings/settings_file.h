// Where the settings file is and how it is read: its format chosen by the
// exact extension, the home-directory search in a fixed extension order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/reader.h"

namespace tessarow::settings {

// Larger files are refused unread: settings files are a few lines, and the
// YAML parser takes seconds over tens of megabytes.
inline constexpr size_t kMaxFileBytes = 1 << 20;

// The supported extensions in search order.
std::span<const std::string_view> SupportedExtensions();

// The text after the last "." of the last path element; empty when that
// element has no dot or ends in one.
std::string_view ExtensionOf(std::string_view path);

// The reader for an extension (exact, case included), or null.
Reader ReaderFor(std::string_view extension);

// The first "<directory>/<name>.<ext>" that exists and is not a directory,
// trying the extensions in order.
std::optional<std::string> FindSettingsFile(std::string_view directory, std::string_view name);

// Reads and parses a whole settings file. The extension is checked before
// the file is opened.
ReadResult ReadSettingsFile(const std::string& path);

}  // namespace tessarow::settings
