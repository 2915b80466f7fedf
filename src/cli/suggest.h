// "Did you mean this?" suggestions for a mistyped command word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/command.h"

namespace tessarow::cli {

// Edit distance between the two texts (insert, delete or replace one byte
// costs 1) after both are turned to lower case. Stops counting above `limit`
// and then returns limit + 1.
size_t LowerCaseDistance(std::string_view a, std::string_view b, size_t limit);

// "\n\nDid you mean this?\n\t<name>\n..." for each available child of `root`
// (in order of addition) whose name is within distance 2 of `typed` or begins
// with it, ignoring letter case; empty text when none is.
std::string SuggestionText(const Command& root, std::string_view typed);

}  // namespace tessarow::cli
