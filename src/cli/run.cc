/*
 * Decides whether a command's body runs. A help or version request ends the run before any
 * initializer or argument check, and a command without a body counts as asking for help.
 */
#include "cli/run.h"

#include "cli/flag_parse.h"
#include "cli/initializers.h"
#include "cli/quote.h"

namespace tessarow::cli {
namespace {

std::expected<void, Error> CheckArgs(const Command& command, std::span<const std::string> args) {
  switch (command.args) {
    case ArgRule::kNone:
      return {};
    case ArgRule::kNoArgs:
      if (args.empty()) return {};
      return std::unexpected(
          Error{"unknown command " + Quote(args.front()) + " for " + Quote(CommandPath(command))});
    case ArgRule::kMinimumOne:
      if (!args.empty()) return {};
      return std::unexpected(Error{"requires at least 1 arg(s), only received 0"});
  }
  return {};
}

}  // namespace

void EnsureHelpFlag(Command& command) {
  // An existing help flag is kept, so calling this again, as both RunCommand and the help command
  // do, adds no second one.
  if (command.FindFlag("help") != nullptr) return;
  command.AddFlag(BoolFlag("help", 'h', "help for " + std::string(command.Name())));
}

std::expected<RunOutcome, Error> RunCommand(Command& command, std::span<const std::string> words) {
  EnsureHelpFlag(command);
  std::vector<std::string> args;
  if (command.noFlagParsing) {
    // No word sets a flag on this path, so a "--help" among the raw words reaches the body as an
    // argument.
    args.assign(words.begin(), words.end());
  } else {
    auto parsed = ParseFlags(command, words);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    args = std::move(parsed->positional);
  }
  if (command.GetBool("help")) return RunOutcome::kHelpRequested;
  if (!command.version.empty() && command.GetBool("version")) return RunOutcome::kVersionRequested;
  if (command.run == nullptr) return RunOutcome::kHelpRequested;
  // Initializers run before the argument check, so they run even when the arguments are then
  // refused.
  RunInitializers();
  if (auto checked = CheckArgs(command, args); !checked) return std::unexpected(std::move(checked.error()));
  if (auto ran = command.run(command, args); !ran) return std::unexpected(std::move(ran.error()));
  return RunOutcome::kRan;
}

}  // namespace tessarow::cli
