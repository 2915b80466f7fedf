// The body of the hidden request command and how it writes its answer.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "cli/command.h"
#include "cli/complete.h"

namespace tessarow::cli {

// Writes `answer`: the error (if any) as a "[Debug] [Error] " line on standard
// error and appended to the file named by BASH_COMP_DEBUG_FILE, each candidate
// on its own line on standard output (without its description when
// `descriptions` is false), ":<directive>", and the directive's name on
// standard error.
void WriteCompletionAnswer(const CompletionAnswer& answer, bool descriptions);

// The body of `__complete` / `__completeNoDesc`: answers for its words (all
// positional, at least one) and writes the answer. Never fails.
std::expected<void, Error> CompletionRequestBody(Command& command, std::span<const std::string> args);

// Adds the hidden request command, `__complete` also called
// `__completeNoDesc`, as the root's next child. It is no help topic.
Command& AddCompletionRequestCommand(Command& root);

}  // namespace tessarow::cli
