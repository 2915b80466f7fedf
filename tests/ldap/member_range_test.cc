// Which attribute names announce a slice of a group's member values (or of a
// person's memberOf values), and which ranges are well formed enough to ask
// for the next slice.
#include "ldap/group_members.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace ldap = tessarow::ldap;

namespace {

using ldap::ValueRange;

struct RangeCase {
  std::string_view name;
  std::optional<ValueRange> range;
  std::string_view attribute = "member";
};

TEST(ValueRange, ParsesOnlyWellFormedRanges) {
  const RangeCase cases[] = {
      {"member;range=0-1499", ValueRange{0, 1499, false}},
      {"member;range=3000-*", ValueRange{3000, 0, true}},
      {"member;range=7-7", ValueRange{7, 7, false}},
      {"member;range=007-10", ValueRange{7, 10, false}},
      {"member;range=0-18446744073709551614", ValueRange{0, 18446744073709551614u, false}},
      // HIGH + 1 would not fit, or HIGH itself does not.
      {"member;range=0-18446744073709551615", std::nullopt},
      {"member;range=0-18446744073709551616", std::nullopt},
      {"member;range=18446744073709551616-*", std::nullopt},
      {"member;range=5-2", std::nullopt},
      {"member;range=abc", std::nullopt},
      {"member;range=", std::nullopt},
      {"member;range=-5", std::nullopt},
      {"member;range=1-", std::nullopt},
      {"member;range=+1-5", std::nullopt},
      {"member;range=1--5", std::nullopt},
      {"member;range= 1-5", std::nullopt},
      {"member;range=1-5*", std::nullopt},
      {"member;range=1-**", std::nullopt},
      {"member;range=0-1499;binary", std::nullopt},
      {"Member;Range=0-1499", std::nullopt},
      {"member;range0-1499", std::nullopt},
      {"member", std::nullopt},
      {"memberOf;range=0-1499", std::nullopt},
      // The same rules for memberOf, and neither name stands for the other.
      {"memberOf;range=0-1499", ValueRange{0, 1499, false}, "memberOf"},
      {"memberOf;range=3000-*", ValueRange{3000, 0, true}, "memberOf"},
      {"memberOf;range=5-2", std::nullopt, "memberOf"},
      {"memberof;range=0-1499", std::nullopt, "memberOf"},
      {"member;range=0-1499", std::nullopt, "memberOf"},
      {"memberOfX;range=0-1499", std::nullopt, "memberOf"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as " + std::string(c.attribute));
    std::optional<ValueRange> range = ldap::ParseValueRange(c.name, c.attribute);
    ASSERT_EQ(range.has_value(), c.range.has_value());
    if (!range) continue;
    EXPECT_EQ(range->low, c.range->low);
    EXPECT_EQ(range->last, c.range->last);
    if (!range->last) {
      EXPECT_EQ(range->high, c.range->high);
    }
  }
}

}  // namespace
