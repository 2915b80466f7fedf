// The `help` command that every tree gets: "help [command]".
#pragma once

#include "cli/command.h"

namespace tessarow::cli {

// Adds `help`, with its description written for the tree's `root`, as the
// root's next child.
Command& AddHelpCommand(Command& root);

}  // namespace tessarow::cli
