// The texts that say why a report command has no credentials: what became of
// the settings file, or which settings are empty and where they were looked
// for. Each is one line for the "Error:" report, built here in one place.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tessarow::cmd {

// Why the settings file of `store` gave no values: not found (with the path
// looked for and what to do), an extension that is not read, unreadable, or
// refused by its reader (with the line and column it gives). Empty when the
// file was read.
std::string FileFailureText(const settings::Settings& store);

// Why `emptyKeys` (a non-empty subset of the credential keys, in their order)
// are empty although the file of `store` was read: the keys stand below the
// top level (always so in an INI file), or neither the file nor their
// environment variables give them.
std::string EmptySettingsText(const settings::Settings& store, std::span<const std::string_view> emptyKeys);

}  // namespace tessarow::cmd
