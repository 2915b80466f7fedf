/*
 * Turns a directive into the names of its set bits, lowest bit first: 6 gives
 * "ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp".
 */
#include "cli/directive.h"

#include <array>
#include <string_view>

namespace tessarow::cli {

std::string DirectiveName(int directive) {
  static constexpr std::array<std::string_view, 5> kBitNames{
      "ShellCompDirectiveError",        "ShellCompDirectiveNoSpace",    "ShellCompDirectiveNoFileComp",
      "ShellCompDirectiveFilterFileExt", "ShellCompDirectiveFilterDirs",
  };
  // 1 << 5 is 32, the first value with a bit beyond the five named ones.
  if (directive >= (1 << kBitNames.size()))
    return "ERROR: unexpected ShellCompDirective value: " + std::to_string(directive);
  if (directive == 0) return "ShellCompDirectiveDefault";
  std::string names;
  for (size_t bit = 0; bit < kBitNames.size(); ++bit) {
    if ((directive & (1 << bit)) == 0) continue;
    if (!names.empty()) names += ", ";
    names += kBitNames[bit];
  }
  return names;
}

}  // namespace tessarow::cli
