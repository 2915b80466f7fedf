// Finding the user's home directory: HOME, else the passwd entry through
// getent, else what a shell's "cd && pwd" prints.
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/value.h"

namespace tessarow::settings {

// What the lookup starts from; tests give their own.
struct HomeLookup {
  std::optional<std::string> home;  // the value of HOME, if set
  uid_t uid = 0;                    // the real user id
};

// The process's own HOME and real user id.
HomeLookup CurrentHomeLookup();

// The home directory, or the text of the failure ("getent: No such file or
// directory", "exit status 2", "blank output when reading home directory").
std::expected<std::string, ReadError> FindHomeDirectory(const HomeLookup& lookup);

// Where the standard error of a program run by CaptureOutput goes.
enum class ChildStandardError { kNullDevice, kOurs };

// Runs `argv` (found through PATH, never through a shell) with standard input
// on the null device and returns its standard output; the failure text
// ("exit status 3", "signal: killed", "NAME: <reason>") when it cannot be
// started or does not exit with status 0.
std::expected<std::string, ReadError> CaptureOutput(const std::vector<std::string>& argv,
                                                    ChildStandardError standardError = ChildStandardError::kNullDevice);

// `path` made absolute against the working directory and lexically cleaned:
// no "." or ".." elements, no repeated or trailing slash.
std::string AbsoluteCleanPath(std::string_view path);

// The lexical clean alone.
std::string CleanPath(std::string_view path);

}  // namespace tessarow::settings
