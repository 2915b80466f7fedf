/*
 * Checks that DirectiveName names each set bit of a completion directive, lowest first, joined by
 * a comma and space, names zero as Default, and reports any value of 32 or more as an error.
 */
#include "cli/directive.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace cli = tessarow::cli;

namespace {

TEST(DirectiveName, NamesSetBitsInOrder) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "ShellCompDirectiveDefault"},
      {1, "ShellCompDirectiveError"},
      {2, "ShellCompDirectiveNoSpace"},
      {4, "ShellCompDirectiveNoFileComp"},
      {8, "ShellCompDirectiveFilterFileExt"},
      {16, "ShellCompDirectiveFilterDirs"},
      {6, "ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp"},
      {31,
       "ShellCompDirectiveError, ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp, "
       "ShellCompDirectiveFilterFileExt, ShellCompDirectiveFilterDirs"},
      {32, "ERROR: unexpected ShellCompDirective value: 32"},
      {100, "ERROR: unexpected ShellCompDirective value: 100"},
  };
  // Each failure message carries the value, so a miss names its input.
  for (const auto& [value, name] : cases) EXPECT_EQ(cli::DirectiveName(value), name) << value;
}

}  // namespace
