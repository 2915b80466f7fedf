// Completion without a terminal, through each shell's own machinery.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace completion_testing {

// What the bash completion function left behind.
struct BashOutcome {
  std::vector<std::string> replies;  // COMPREPLY
  std::vector<std::string> compopt;  // arguments of each compopt call
  std::string err;                   // what the shell wrote to standard error
};

// Completes `line` (cursor at its end) in bash with bash-completion (unless
// `withBashCompletion` is false) and the script at `script` loaded, the way
// readline calls the function; `type` is COMP_TYPE: 9 for the first TAB, 63
// for the listing of the second.
BashOutcome BashComplete(const std::string& script, const std::string& line,
                         const testing_support::ProcessOptions& options, int type = 9,
                         bool withBashCompletion = true);

// What fish offers for `line` (cursor at its end) with the script at
// `script` loaded: "word<TAB>description" lines (complete -C).
std::vector<std::string> FishComplete(const std::string& script, const std::string& line,
                                      const testing_support::ProcessOptions& options);

}  // namespace completion_testing
