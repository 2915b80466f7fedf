// A small command tree of the same shape as the program's own, for tests of
// the command-tree library that must not depend on the real commands.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/complete.h"

namespace cli = tessarow::cli;

namespace cli_test {

// Records what ran: the bodies append "<name> <args...>" and the initializer
// counts its runs.
inline std::vector<std::string> ranBodies;
inline int initializerRuns = 0;

inline std::expected<void, cli::Error> RecordBody(cli::Command& command, std::span<const std::string> args) {
  std::string line(command.Name());
  for (const std::string& arg : args) line += " " + arg;
  ranBodies.push_back(line);
  return {};
}

inline std::expected<void, cli::Error> FailingBody(cli::Command&, std::span<const std::string>) {
  return std::unexpected(cli::Error{"body failed"});
}

// prog                      persistent --config (text, default "c.yaml")
//   alpha                   -n/--name text, -v/--verbose yes/no, -q/--quick yes/no
//   beta (alias b)          no positional arguments
//   group                   no body; -a/--all yes/no
//     leaf
//     other                 --level text, default "3"
//     secret (hidden)
//   broken                  body fails
struct TestTree {
  cli::Command root{.use = "prog", .shortDesc = "The test program", .longDesc = "\nLong text of prog.\n \t\n"};
  cli::Command& alpha = cli::AddCommand(root, {.use = "alpha", .shortDesc = "First command", .run = RecordBody});
  cli::Command& beta = cli::AddCommand(root, {.use = "beta",
                                              .shortDesc = "Second command",
                                              .run = RecordBody,
                                              .args = cli::ArgRule::kNoArgs,
                                              .aliases = {"b"}});
  cli::Command& group = cli::AddCommand(root, {.use = "group", .shortDesc = "A group of commands"});
  cli::Command& leaf = cli::AddCommand(group, {.use = "leaf", .shortDesc = "A leaf", .run = RecordBody});
  cli::Command& other = cli::AddCommand(group, {.use = "other", .shortDesc = "Another leaf", .run = RecordBody});
  cli::Command& secret =
      cli::AddCommand(group, {.use = "secret", .shortDesc = "Hidden leaf", .run = RecordBody, .hidden = true});
  cli::Command& broken = cli::AddCommand(root, {.use = "broken", .shortDesc = "Fails", .run = FailingBody});

  TestTree() {
    alpha.AddFlag(cli::StringFlag("name", 'n', "", "name to use"));
    alpha.AddFlag(cli::BoolFlag("verbose", 'v', "say more"));
    alpha.AddFlag(cli::BoolFlag("quick", 'q', "be quick"));
    group.AddFlag(cli::BoolFlag("all", 'a', "every one"));
    other.AddFlag(cli::StringFlag("level", 0, "3", "how deep"));
    root.AddPersistentFlag(cli::StringFlag("config", 0, "c.yaml", "settings file"));
    ranBodies.clear();
    initializerRuns = 0;
  }
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;
};

}  // namespace cli_test
