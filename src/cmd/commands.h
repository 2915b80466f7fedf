// Our commands: the one function that builds the whole command tree, and the
// process's run over it.
#pragma once

#include "cli/command.h"

namespace tessarow::cmd {

// The process's command tree, built whole on first use by one function: the
// root `tessarow` with, in this order, `accounts`, `configure` and `members`
// with their flags, the persistent flag `config`, `help`, `completion` with
// its four shells, and the hidden completion request; the settings loader
// initConfig is registered then as the one initializer.
cli::Command& CommandTree();

// Each command with its flags, added as the root's next child.
void AddAccountsCommand(cli::Command& root);
void AddConfigureCommand(cli::Command& root);
void AddMembersCommand(cli::Command& root);
// `completion` with its shell children.
void AddCompletionCommand(cli::Command& root);

// Runs the command tree on the process's arguments; on an error it reports
// and ends the process with exit status 1.
void Execute(int argc, char** argv);

// The settings loader, the one initializer run before a command body.
void initConfig();

}  // namespace tessarow::cmd
