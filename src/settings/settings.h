// The process-wide settings store: one settings file plus environment
// overrides, read by the report commands as text.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "settings/home_directory.h"
#include "settings/settings_file.h"
#include "settings/value.h"

namespace tessarow::settings {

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

// The three keys of the credentials, in the order they are read.
inline constexpr std::string_view kCredentialKeys[] = {"ldapuser", "ldappass", "ldapserv"};

// `ldappasscmd`: a shell command that prints the password, run when
// `ldappass` is empty (settings/password_command.h).
inline constexpr std::string_view kPasswordCommandKey = "ldappasscmd";

// The number a setting's text gives when it is decimal digits only (no
// sign, no space, no unit) with a value from 1 to `max`; anything else,
// empty text included, is nullopt.
std::optional<int> ParseWholeNumber(std::string_view text, int max);

// `ldapwindow`: how many member look-ups a membership report may have in
// flight at once, for slow links. Unset (empty text) is 1, one at a time.
inline constexpr int kMaxLookupWindow = 256;
inline constexpr std::string_view kLookupWindowKey = "ldapwindow";

// The window a setting's text gives: empty text is 1; otherwise decimal
// digits only (no sign, no space) with a value from 1 to kMaxLookupWindow.
// Anything else is nullopt. A file's integer 32 and its text "32" both have
// the text 32.
std::optional<int> ParseLookupWindow(std::string_view text);

// The settings store: where the file was looked for and what it held.
struct Settings {
  std::string filePath;         // the file to read; empty: search
  std::string searchDirectory;  // absolute; searched when filePath is empty
  std::string searchName;       // file name without extension for the search
  bool environmentOverrides = false;
  Mapping fileValues;           // lower-case keys; empty unless a file was read whole
  FileOutcome fileOutcome = FileOutcome::kNotLoaded;
  ReadError fileError;  // why, for kUnreadable and kNotParsed
};

// The one store of the process (created empty on first use).
Settings& TheSettings();

// Finds and reads into `store` the settings file named by the `config` flag's
// value (an empty value searches the home directory for ".tessarow.<ext>")
// and switches the environment overrides on: the path of the file that was
// read, nullopt when none was, or the text of the home-directory failure.
// What became of the file is kept in the store (fileOutcome, fileError, and
// filePath, also for a file that was found but not read).
std::expected<std::optional<std::string>, ReadError> LoadSettings(Settings& store, std::string_view configFlagValue,
                                                                  const HomeLookup& lookup);

// The lookup of GetSetting on a given store.
std::string LookupSetting(const Settings& store, std::string_view key);

}  // namespace tessarow::settings
