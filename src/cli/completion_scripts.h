// The shell scripts printed by `completion bash|zsh|fish|powershell`.
#pragma once

#include <string>
#include <string_view>

namespace tessarow::cli {

// Each returns the whole script for the program `name`; with `descriptions`
// false the script asks with __completeNoDesc instead of __complete.
std::string BashCompletionScript(std::string_view name, bool descriptions);
std::string ZshCompletionScript(std::string_view name, bool descriptions);
std::string FishCompletionScript(std::string_view name, bool descriptions);
std::string PowerShellCompletionScript(std::string_view name, bool descriptions);

}  // namespace tessarow::cli
