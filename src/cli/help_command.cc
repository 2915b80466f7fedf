#include "cli/help_command.h"

#include "base/output.h"
#include "cli/complete.h"
#include "cli/directive.h"
#include "cli/quote.h"
#include "cli/run.h"
#include "cli/search.h"
#include "cli/usage.h"
#include "cli/write.h"

namespace tessarow::cli {
namespace {

// Shows the help text of the command that `args` select, or, when they select
// none, says so on standard error; either way the run succeeds.
std::expected<void, Error> RunHelp(Command& command, std::span<const std::string> args) {
  Command& root = RootOf(command);
  auto found = FindHelpTopic(root, args);
  if (!found) {
    base::WriteErr("Unknown help topic " + FormatTopicList(args) + "\n" + UsageText(root));
    return {};
  }
  EnsureHelpFlag(*found->command);
  WriteHelpOutput(HelpText(*found->command));
  return {};
}

// After `help`, the words name commands: offer the children of the command
// that the words so far select.
void CompleteHelp(Command& command, std::span<const std::string> args, std::string_view toComplete,
                  Completions& answer) {
  answer.directive = kDirectiveNoFileComp;
  if (auto found = FindHelpTopic(RootOf(command), args)) AddChildCandidates(*found->command, toComplete, answer);
}

}  // namespace

Command& AddHelpCommand(Command& root) {
  return AddCommand(root, Command{
                              .use = "help [command]",
                              .shortDesc = "Help about any command",
                              .longDesc = "Help provides help for any command in the application.\nSimply type " +
                                          std::string(root.Name()) + " help [path to command] for full details.",
                              .run = RunHelp,
                              .completeArgs = CompleteHelp,
                          });
}

}  // namespace tessarow::cli
