#include "cli/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace cli = tessarow::cli;

namespace {

constexpr char kLiteral[] = "usage of a flag";

TEST(Text, PointsAtALiteral) {
  const cli::Text text = kLiteral;
  EXPECT_EQ(text.view().data(), kLiteral);
  EXPECT_EQ(text.view(), "usage of a flag");
}

// A text built at run time outlives the string it was made from and the
// Text that first held it; every copy reads it, however the copies were made.
TEST(Text, KeepsATextBuiltAtRunTime) {
  std::vector<cli::Text> copies;
  {
    std::optional<cli::Text> first;
    {
      std::string built = "help for ";
      built += std::string(40, 'x');
      first.emplace(std::move(built));
    }
    copies.push_back(*first);
    cli::Text moved = std::move(*first);
    first.reset();
    copies.push_back(moved);
  }
  const std::string expected = "help for " + std::string(40, 'x');
  for (const cli::Text& copy : copies) EXPECT_EQ(copy.view(), expected);
}

TEST(Text, ComparesByContent) {
  const cli::Text literal = "alpha";
  const cli::Text built = std::string("alpha");
  EXPECT_EQ(literal, built);
  EXPECT_LT(cli::Text("alpha"), cli::Text("beta"));
  EXPECT_TRUE(cli::Text().empty());
}

}  // namespace
