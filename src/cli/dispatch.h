// One run of a command tree on the words of a command line.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "cli/command.h"

namespace tessarow::cli {

// Finds the command of the tree `root` that `words` select and runs it. The
// tree is used as it was built and is not changed. Writes help texts to
// standard output, and error reports (A when no command was found, B when the
// run failed) to standard error; the error is handed back so that the caller
// can end the process.
std::expected<void, Error> Execute(Command& root, std::span<const std::string> words);

}  // namespace tessarow::cli
