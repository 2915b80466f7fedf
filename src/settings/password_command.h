// The password from a command, so that it can stay in a password manager or
// the desktop's keyring instead of the settings file or the environment.
#pragma once

#include <expected>
#include <string>

#include "settings/value.h"

namespace tessarow::settings {

// Runs `command` with /bin/sh -c, standard input on the null device and
// standard error left to ours (a keyring's prompt or complaint reaches the
// user), and gives its standard output without one trailing line feed. A
// command that cannot be started, fails ("exit status 3", "signal: killed")
// or prints nothing gives the failure; its output is never part of it.
std::expected<std::string, ReadError> RunPasswordCommand(const std::string& command);

}  // namespace tessarow::settings
