#include "cli/dispatch.h"

#include "base/output.h"
#include "cli/help_command.h"
#include "cli/run.h"
#include "cli/search.h"
#include "cli/usage.h"
#include "cli/write.h"

namespace tessarow::cli {
namespace {

void AddBuiltins(Command& root, const BuiltinCommands& builtins) {
  if (!root.children.empty()) {
    Command& help = HelpCommand(root.Name());
    RemoveCommand(root, help);
    AddCommand(root, help);
  }
  if (builtins.makeCompletion != nullptr && FindChild(root, "completion") == nullptr) {
    AddCommand(root, *builtins.makeCompletion(root));
  }
}

}  // namespace

std::expected<void, Error> Execute(Command& root, std::span<const std::string> words,
                                   const BuiltinCommands& builtins) {
  AddBuiltins(root, builtins);

  Command* request = builtins.completionRequest;
  if (request != nullptr) {
    RemoveCommand(root, *request);  // left in place by an earlier run that selected it
    AddCommand(root, *request);
  }
  // The request command is hidden and sits last, so it changes the outcome of
  // the search only when the search ends at it: the same search serves the run.
  auto found = FindCommand(root, words);
  if (request != nullptr && !(found && found->command == request)) RemoveCommand(root, *request);

  if (!found) {
    base::WriteErr("Error: " + found.error().text + "\nRun '" + CommandPath(root) + " --help' for usage.\n");
    return std::unexpected(std::move(found.error()));
  }
  Command& command = *found->command;
  auto outcome = RunCommand(command, found->words);
  if (!outcome) {
    base::WriteErr("Error: " + outcome.error().text + "\n" + UsageText(command) + "\n");
    return std::unexpected(std::move(outcome.error()));
  }
  if (*outcome == RunOutcome::kHelpRequested) WriteHelpOutput(HelpText(command));
  return {};
}

}  // namespace tessarow::cli
