// The process-wide settings store: one settings file plus environment
// overrides, read by the report commands as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Finds and reads the settings file named by the `config` flag's value (an
// empty value searches the home directory for ".tessarow.<ext>") and switches
// the environment overrides on. Writes "Using config file: <path>" to standard
// error when a file was read; ends the process with the "Error:" report when
// the home directory is needed and cannot be found.
void InitConfig(std::string_view configFlagValue);

// The text of one setting: the upper-cased environment variable when the
// overrides are on and it is set and not empty, else the file's value as text,
// else empty text.
std::string GetSetting(std::string_view key);

// The three texts a directory session needs.
struct Credentials {
  std::string user;      // ldapuser
  std::string password;  // ldappass
  std::string server;    // ldapserv
};

// The credential gate of the report commands: all three settings, or nullopt
// after printing "Please configure your credentials with the configure command".
std::optional<Credentials> readCredentials();

}  // namespace settings
