// The settings steps of the commands that speak to the user: loading the
// settings file before a body runs, and the credential gate of the reports.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "settings/settings.h"

namespace tessarow::cmd {

// Loads the settings file named by the value of the `config` flag into the
// process's settings store, then writes "Using config file: <path>" to
// standard error when a file was read. Ends the process with the "Error:"
// report when the home directory is needed and cannot be found.
void LoadSettingsFile(std::string_view configFlagValue);

// The credential gate of the report commands: the three settings, or nullopt
// after printing "Please configure your credentials with the configure
// command".
std::optional<settings::Credentials> readCredentials();

// The `ldapwindow` setting (settings/settings.h) of the membership report.
// A value that is not a number from 1 to 256 ends the process with one
// "Error:" line naming the setting and the range; the value itself is not
// shown, as the three other settings never are.
int readLookupWindow();

// The `ldaptimeout` setting (settings/wait_limit.h) of the report commands:
// zero when it is unset. A value that is not a number from 1 to 86400 ends
// the process with one "Error:" line naming the setting and the range.
std::chrono::seconds readWaitLimit();

}  // namespace tessarow::cmd
