/*
 * Defines each of the four script functions to return an empty string, whatever name or
 * descriptions switch it gets.
 */
#include "cli/completion_scripts.h"

namespace cli {

// Placeholders until the scripts land.
std::string BashCompletionScript(std::string_view, bool) { return {}; }
std::string ZshCompletionScript(std::string_view, bool) { return {}; }
std::string FishCompletionScript(std::string_view, bool) { return {}; }
std::string PowerShellCompletionScript(std::string_view, bool) { return {}; }

}  // namespace cli
