// The words of a command line (NUL-separated) through the real command tree:
// the command search, the flag parser, the usage text an error would show,
// and the answer to a completion request for the same words. Nothing runs a
// command body. Flag values and help flags a run adds are put back after
// every input, so each input sees the tree a fresh process would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/complete.h"
#include "cli/flag_parse.h"
#include "cli/run.h"
#include "cli/search.h"
#include "cli/usage.h"
#include "cmd/commands.h"
#include "fuzz/fuzz_input.h"

namespace cli = tessarow::cli;
namespace cmd = tessarow::cmd;

namespace {

// A command and how many flags it had before any input was tried.
struct FlagCounts {
  cli::Command* command;
  size_t local;
  size_t persistent;
};

void Collect(cli::Command& command, std::vector<FlagCounts>& out) {
  out.push_back({&command, command.localFlags.size(), command.persistentFlags.size()});
  for (const auto& child : command.children) Collect(*child, out);
}

std::vector<FlagCounts>& Tree() {
  static std::vector<FlagCounts> commands = [] {
    std::vector<FlagCounts> all;
    Collect(cmd::CommandTree(), all);
    return all;
  }();
  return commands;
}

void Reset(std::vector<FlagCounts>& commands) {
  for (FlagCounts& entry : commands) {
    entry.command->localFlags.resize(entry.local);
    entry.command->persistentFlags.resize(entry.persistent);
    entry.command->calledAs.clear();
    for (auto* flags : {&entry.command->localFlags, &entry.command->persistentFlags}) {
      for (cli::Flag& flag : *flags) {
        flag.value = flag.defaultValue;
        flag.changed = false;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<FlagCounts>& commands = Tree();
  cli::Command& root = cmd::CommandTree();
  std::vector<std::string> words = fuzzing::SplitWords(fuzzing::AsText(data, size), 64);

  Reset(commands);
  if (auto found = cli::FindCommand(root, words)) {
    cli::Command& command = *found->command;
    cli::EnsureHelpFlag(command);
    if (!cli::ParseFlags(command, found->words)) (void)cli::UsageText(command);
  }

  Reset(commands);
  cli::CompletionAnswer answer = cli::AnswerCompletionRequest(root, words);
  for (const std::string& candidate : answer.completions.candidates) (void)candidate.size();
  Reset(commands);
  return 0;
}
