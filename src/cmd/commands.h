// Our commands: their registration into the tree, and the process's run.
#pragma once

#include "cli/command.h"

namespace tessarow::cmd {

// The root command `tessarow`.
cli::Command& Root();

// Registration, one step per command source file, run in this order by
// RegisterAll: accounts, configure, members, root (initializer and --config).
void RegisterAccounts(cli::Command& root);
void RegisterConfigure(cli::Command& root);
void RegisterMembers(cli::Command& root);
void RegisterRoot(cli::Command& root);
void RegisterAll();

// The `completion` command with its shell children, built for `root` (the
// tree adds it when it runs), and the hidden completion request command.
cli::Command* MakeCompletionCommand(cli::Command& root);
cli::Command& CompletionRequestCommand();

// Runs the command tree on the process's arguments; on an error it reports
// and ends the process with exit status 1.
void Execute(int argc, char** argv);

// The settings loader, the one initializer run before a command body.
void initConfig();

}  // namespace tessarow::cmd
