// One run of a command tree on the words of a command line.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "cli/command.h"

namespace tessarow::cli {

// The commands a tree adds to itself when it runs, besides `help`.
struct BuiltinCommands {
  // Builds `completion` with its shell children; called only when the root
  // has no child of that name yet. May be null: no `completion` then.
  Command* (*makeCompletion)(Command& root) = nullptr;
  // The hidden request command; it stays in the tree only for a run that
  // selects it. May be null.
  Command* completionRequest = nullptr;
};

// Completes the tree with `help` (as the root's last child) and the built-in
// commands, finds the command that `words` select and runs it. Writes help
// texts to standard output, and error reports (A when no command was found,
// B when the run failed) to standard error; the error is handed back so that
// the caller can end the process.
std::expected<void, Error> Execute(Command& root, std::span<const std::string> words,
                                   const BuiltinCommands& builtins);

}  // namespace tessarow::cli
