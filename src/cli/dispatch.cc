/*
 * Runs one command line: the search picks the command and its remaining words, then RunCommand
 * parses and runs it. Each failure is reported on standard error before its error is handed back.
 */
#include "cli/dispatch.h"

#include "base/output.h"
#include "cli/run.h"
#include "cli/search.h"
#include "cli/usage.h"
#include "cli/write.h"

namespace tessarow::cli {

std::expected<void, Error> Execute(Command& root, std::span<const std::string> words) {
  auto found = FindCommand(root, words);
  if (!found) {
    base::WriteErr("Error: " + found.error().text + "\nRun '" + CommandPath(root) + " --help' for usage.\n");
    return std::unexpected(std::move(found.error()));
  }
  Command& command = *found->command;
  auto outcome = RunCommand(command, found->words);
  if (!outcome) {
    // A search failure points to the root's --help, but a failed run shows the usage of the
    // command that was found.
    base::WriteErr("Error: " + outcome.error().text + "\n" + UsageText(command) + "\n");
    return std::unexpected(std::move(outcome.error()));
  }
  // A help result comes either from the help flag or from a command without a body, as RunCommand
  // decides.
  if (*outcome == RunOutcome::kHelpRequested) WriteHelpOutput(HelpText(command));
  if (*outcome == RunOutcome::kVersionRequested) {
    if (auto written = WriteStdout(std::string(command.Name()) + " " + std::string(command.version) + "\n"); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  return {};
}

}  // namespace tessarow::cli
