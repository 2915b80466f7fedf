// The completion request (`__complete`, `__completeNoDesc`): what the shell
// scripts run to learn the candidates for the word under the cursor.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command.h"

namespace tessarow::cli {

// The full answer to one request: candidates and directive, and the error
// that explains an empty answer.
struct CompletionAnswer {
  Completions completions;
  std::optional<std::string> error;
};

// Answers a request for the command line `words` of the tree `root`: all
// words after the program's name, the last being the word to complete.
// `words` must not be empty.
CompletionAnswer AnswerCompletionRequest(Command& root, std::span<const std::string> words);

// Adds the children of `parent` whose names begin with `prefix` and that are
// available or its `help` command, in name order, each with its one-line
// description. Returns whether `parent` has any such child at all.
bool AddChildCandidates(const Command& parent, std::string_view prefix, Completions& answer);

// The completion rule of commands that take no words: nothing to offer, and
// no file names either.
void CompleteNothing(Command& command, std::span<const std::string> args, std::string_view toComplete,
                     Completions& answer);

}  // namespace tessarow::cli
