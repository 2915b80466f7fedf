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

// What became of the settings file. Reading goes on without a file in every
// case but kRead; the credential gate says which case it was when a report
// cannot go on.
enum class FileOutcome {
  kNotLoaded,             // the loader has not run
  kRead,                  // read whole; its values are in fileValues
  kNotFound,              // no such file, or the search found no candidate
  kUnsupportedExtension,  // not opened: its extension is not a supported one
  kUnreadable,            // cannot be opened or read, or is a directory
  kNotParsed,             // read, but its content is refused by its reader
};

// Why a settings file gave no values.
struct FileFailure {
  FileOutcome outcome;
  ReadError error;  // the system's or the reader's description, with its place;
                    // none for kNotFound
};

// Reads and parses a whole settings file. The extension is checked before
// the file is opened.
std::expected<Mapping, FileFailure> ReadSettingsFile(const std::string& path);

}  // namespace tessarow::settings
