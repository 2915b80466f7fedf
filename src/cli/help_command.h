// The `help` command that every tree gets: "help [command]".
#pragma once

#include "cli/command.h"

namespace tessarow::cli {

// The one `help` record, with its description written for the tree's root
// `rootName`. The caller links it into the tree.
Command& HelpCommand(std::string_view rootName);

}  // namespace tessarow::cli
