// How the membership report forms role headings and member names.
#include <gtest/gtest.h>

#include "members/member_reports.h"

namespace tessarow::members {
namespace {

TEST(RoleOf, RemovesEveryPrefixFollowedByASpace) {
  struct Case {
    std::string_view cn, prefix, role;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"AWS SSO 123456789012 Admin", "AWS SSO 123456789012", "Admin"},
           {"AWS SSO 123456789012", "AWS SSO 123456789012", "AWS SSO 123456789012"},  // no role after it
           {"AWS SSO 1 AWS SSO 1 Twice", "AWS SSO 1", "Twice"},
           {"AWS SSO 123456789012 Admin", "AWS SSO 1234", "AWS SSO 123456789012 Admin"},
           {"WW DivvyCloud Admin", "WW DivvyCloud ", "WW DivvyCloud Admin"},          // one space is not two
           {"WW DivvyCloud  Reader", "WW DivvyCloud ", "Reader"},
           {"aws sso 7 Lower", "AWS SSO 7", "aws sso 7 Lower"},
           {"x AWS SSO 1 y AWS SSO 1 ", "AWS SSO 1", "x y "},
       }) {
    EXPECT_EQ(RoleOf(c.cn, c.prefix), c.role) << c.cn;
  }
}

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
