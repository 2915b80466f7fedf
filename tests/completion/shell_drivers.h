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
// for the listing of the second. With `script` "-", bash-completion finds the
// script in its directories.
BashOutcome BashComplete(const std::string& script, const std::string& line,
                         const testing_support::ProcessOptions& options, int type = 9,
                         bool withBashCompletion = true);

// What fish offers for `line` (cursor at its end) with the script at
// `script` loaded: "word<TAB>description" lines (complete -C).
std::vector<std::string> FishComplete(const std::string& script, const std::string& line,
                                      const testing_support::ProcessOptions& options);

// The two shells below start with their own start-up files, as a user's
// would: the home directory and XDG_CONFIG_HOME come from `options`.

// The function that zsh's completion system, started from `zshrc` as
// ~/.zshrc in an interactive zsh, registered for tessarow ("_tessarow"), or
// empty text when it found no file for it.
std::string ZshCompletionFunction(const std::string& zshrc, const testing_support::ProcessOptions& options);

// What fish, with `config` as its config.fish, offers for `line` (cursor at
// its end) when it has to find tessarow's completion file itself.
std::vector<std::string> FishFinds(const std::string& config, const std::string& line,
                                   const testing_support::ProcessOptions& options);

enum class Shell { kBash, kZsh, kFish };

// Whether `shell`, started as on a Debian user's account (bash with
// bash-completion, zsh with its completion system on, fish as it comes) and
// with `line` added to its start-up file, finds tessarow's completion script
// in its own directories and completes "tessarow ac" with it. PATH in
// `options` names the tessarow that answers.
bool FindsTheScript(Shell shell, const std::string& line, const testing_support::ProcessOptions& options);

}  // namespace completion_testing
