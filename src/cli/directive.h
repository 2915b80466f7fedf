// The directive of a completion answer: bits telling the shell script how to
// use the candidates.
#pragma once

#include <string>

namespace tessarow::cli {

enum Directive : int {
  kDirectiveDefault = 0,        // use the candidates; none: complete file names
  kDirectiveError = 1,          // offer nothing
  kDirectiveNoSpace = 2,        // no space after the completed word
  kDirectiveNoFileComp = 4,     // never fall back to file names
  kDirectiveFilterFileExt = 8,  // candidates are file extensions
  kDirectiveFilterDirs = 16,    // directory names only
};

// The names of the set bits joined by ", ", "ShellCompDirectiveDefault" for
// none, and an error text for values beyond the known bits.
std::string DirectiveName(int directive);

}  // namespace tessarow::cli
