// Which attribute names announce a slice of a group's member values (or of a
// person's memberOf values), which ranges are well formed enough to ask for
// the next slice, and every value of a list read slice by slice.
#include "ldap/group_members.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ldap/fake_directory.h"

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

// Every value of a ranged attribute over the fake directory, which hands out
// at most `sliceSize` values at once as Active Directory does.
TEST(RangedValues, EverySliceInOrderWithOneQueryPerMissingSlice) {
  struct Case {
    size_t sliceSize;
    int members;
    std::vector<std::string> slicesAsked;
  };
  const Case cases[] = {
      {0, 5, {}},
      {5, 5, {}},
      {2, 5, {"Slice CN=G member 2", "Slice CN=G member 4"}},
      {2, 4, {"Slice CN=G member 2"}},
      {3, 7, {"Slice CN=G member 3", "Slice CN=G member 6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.members << " members, slices of " << c.sliceSize);
    std::string text = "dn: CN=G\nobjectClass: group\ncn: G\n";
    std::vector<std::string_view> expected;
    std::vector<std::string> dns;
    for (int i = 0; i < c.members; ++i) dns.push_back("CN=U" + std::to_string(i));
    for (const std::string& dn : dns) {
      text += "member: " + dn + "\n";
      expected.push_back(dn);
    }
    ldap_testing::FakeDirectory directory(text, c.sliceSize);
    auto groups = directory.GroupsByPrefix("G", /*withMembers=*/true);
    ASSERT_TRUE(groups);
    const ldap::Entry group = *groups->begin();
    auto values = ldap::LdapRangedValues(group.dn, group.attributes, ldap::kGroupMember, directory);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->values, expected);
    std::vector<std::string> slices(directory.asked().begin() + 1, directory.asked().end());
    EXPECT_EQ(slices, c.slicesAsked);
    EXPECT_EQ(ldap::SlicesMissing(group.attributes, ldap::kGroupMember), !c.slicesAsked.empty());
  }
}

// A slice as the server wrote it: one that does not move on, or a reply
// without one, ends the fetching with the values already received; a failed
// follow-up is the error.
TEST(RangedValues, AMalformedRangeOrAFailedFollowUpEndsTheFetching) {
  ldap_testing::FakeDirectory directory(R"(dn: CN=Bad
objectClass: group
cn: Bad
member;range=5-2: CN=U1

dn: CN=Gone
objectClass: group
cn: Gone
member;range=0-0: CN=U1

dn: CN=Fails
objectClass: group
cn: Fails
member;range=0-0: CN=U1
)");
  directory.Fail("Slice CN=Fails", ldap::DirectoryError::Network("ldap: connection closed"));
  auto groups = directory.GroupsByPrefix("", /*withMembers=*/true);
  ASSERT_TRUE(groups);
  auto bad = groups->Find("CN=Bad");
  auto values = ldap::LdapRangedValues("CN=Bad", *bad, ldap::kGroupMember, directory);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->values, std::vector<std::string_view>{"CN=U1"});
  // The follow-up finds no slice of the entry: the first one is all there is.
  values = ldap::LdapRangedValues("CN=Gone", *groups->Find("CN=Gone"), ldap::kGroupMember, directory);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->values, std::vector<std::string_view>{"CN=U1"});
  values = ldap::LdapRangedValues("CN=Fails", *groups->Find("CN=Fails"), ldap::kGroupMember, directory);
  ASSERT_FALSE(values);
  EXPECT_TRUE(values.error().IsNetworkFailure());
  EXPECT_EQ(directory.asked(),
            (std::vector<std::string>{"GroupsByPrefix  +member", "Slice CN=Gone member 1", "Slice CN=Fails member 1"}));
}

}  // namespace
