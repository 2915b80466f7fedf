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
// report when the home directory is needed and cannot be found. `named`: the
// flag was given on the command line, so the report commands insist on the
// file (readCredentials).
void LoadSettingsFile(std::string_view configFlagValue, bool named = false);

// The credential gate of the report commands: the three settings, the
// password from `ldappasscmd` when `ldappass` is empty. Otherwise the process
// ends with exit status 1: when one of the three is empty, after
// "Please configure your credentials with the configure command" on standard
// output, with one "Error:" line that says why (what became of the settings
// file, or which settings are empty and where they were looked for); when the
// file named with --config gave nothing, with that file's line even if the
// environment supplies all three; when the password command fails, with its
// exit status.
settings::Credentials readCredentials();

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
