// How the membership report forms a member's display name.
#include <gtest/gtest.h>

#include "members/member_reports.h"

namespace tessarow::members {
namespace {

TEST(DisplayName, SwapsTheTwoPiecesOfANameWithOneComma) {
  struct Case {
    std::string_view name, display;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Doe, Jane", " Jane Doe"},  // pieces are not trimmed
           {"Doe,Jane", "Jane Doe"},
           {"svc-audit", "svc-audit"},
           {"Smith, John, Jr.", "Smith, John, Jr."},
           {",", " "},
           {"Doe,", " Doe"},
           {"", ""},
       }) {
    EXPECT_EQ(DisplayName(c.name), c.display) << c.name;
  }
}

}  // namespace
}  // namespace tessarow::members
