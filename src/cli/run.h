// Running the command that a search found.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "cli/command.h"

namespace tessarow::cli {

// How a run that did not fail ended.
enum class RunOutcome { kRan, kHelpRequested, kVersionRequested };

// Gives `command` its help flag (-h, --help) unless it has one. Commands learn
// the flag only when they are about to run or to be shown by `help`.
void EnsureHelpFlag(Command& command);

// Registers the help flag, parses the flags from `words`, and then either
// answers that help was requested (help flag given, or no body), that the
// version was (the `version` flag of a command with a version), or runs the
// initializers, checks the argument rule and runs the body.
std::expected<RunOutcome, Error> RunCommand(Command& command, std::span<const std::string> words);

}  // namespace tessarow::cli
