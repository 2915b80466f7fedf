// The nested walk over the fake directory: which entries a start reaches,
// through which chain, in which order; cycles, the depth limit, upward
// through memberOf, and long member lists in slices.
#include "ldap/nested_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ldap/fake_directory.h"

namespace ldap_testing {
namespace {

using tessarow::ldap::InNameOrder;
using tessarow::ldap::LdapMap;
using tessarow::ldap::NamedEntry;
using tessarow::ldap::NestedDirection;
using tessarow::ldap::NestedGroups;
using tessarow::ldap::NestedKind;
using tessarow::ldap::Reached;

// One reached entry: its kind, the link value, and the chain.
std::string Describe(const Reached& reached) {
  std::string kind = reached.entry->kind == NestedKind::kGroup  ? "group"
                     : reached.entry->kind == NestedKind::kUser ? "user"
                                                                : "other";
  std::string line = kind + " " + std::string(reached.value);
  for (size_t i = 0; i < reached.via.size(); ++i) line += (i == 0 ? " via " : " > ") + std::string(reached.via[i]);
  return line;
}

// Everything each start reaches, "<start>: <entry>", starts in name order.
std::vector<std::string> Walk(FakeDirectory& directory, NestedDirection direction, const LdapMap& starts) {
  const std::vector<NamedEntry> entries = InNameOrder(starts, "cn");
  NestedGroups nested(direction, directory, 1);
  auto expanded = nested.Expand(entries);
  EXPECT_TRUE(expanded) << expanded.error().Text();
  std::vector<std::string> lines;
  for (const NamedEntry& entry : entries) {
    for (const Reached& reached : nested.ReachedFrom(entry.dn)) {
      lines.push_back(std::string(entry.name) + ": " + Describe(reached));
    }
  }
  return lines;
}

std::vector<std::string> WalkDown(FakeDirectory& directory, std::string_view prefix) {
  return Walk(directory, NestedDirection::kMembers, *directory.GroupsByPrefix(prefix, /*withMembers=*/true));
}

// Two roles over teams: Bob is in Team A and Team B (a tie at depth 2),
// Carl in Team B (depth 2) and in Sub below Team A (depth 3), Team B holds
// Role 1 again (a cycle), and the members that are no user: a contact and a
// DN no entry has.
constexpr std::string_view kTeams = R"(dn: CN=Role 1,OU=G
objectClass: group
cn: R Role 1
member: CN=Team B,OU=G
member: CN=Team A,OU=G
member: CN=Ann,OU=U

dn: CN=Role 2,OU=G
objectClass: group
cn: R Role 2
member: cn=team a,ou=g
member: CN=Contact,OU=C
member: CN=Gone,OU=U

dn: CN=Team A,OU=G
objectClass: group
cn: Team A
member: CN=Bob,OU=U
member: CN=Sub,OU=G

dn: CN=Team B,OU=G
objectClass: group
cn: Team B
member: CN=Bob,OU=U
member: CN=Carl,OU=U
member: CN=Role 1,OU=G

dn: CN=Sub,OU=G
objectClass: group
cn: Sub
member: CN=Carl,OU=U
member: CN=Dee,OU=U

dn: CN=Ann,OU=U
objectClass: user
name: Ann

dn: CN=Bob,OU=U
objectClass: user
name: Bob
mail: bob@k

dn: CN=Carl,OU=U
objectClass: user
name: Carl

dn: CN=Dee,OU=U
objectClass: user
name: Dee

dn: CN=Contact,OU=C
objectClass: contact
name: Contact
)";

TEST(NestedGroups, ShortestChainTiesInNameOrderCyclesAndWalkOrder) {
  FakeDirectory directory(kTeams);
  EXPECT_EQ(WalkDown(directory, "R Role"), (std::vector<std::string>{
                                               // The walk takes the values in their stored order: Team B
                                               // first. Bob is listed under Team A, the first of the two
                                               // chains of one group in name order; Carl under Team B, the
                                               // shorter chain; Role 1 itself is not reached again.
                                               "R Role 1: group CN=Team B,OU=G",
                                               "R Role 1: user CN=Carl,OU=U via Team B",
                                               "R Role 1: group CN=Team A,OU=G",
                                               "R Role 1: user CN=Bob,OU=U via Team A",
                                               "R Role 1: group CN=Sub,OU=G via Team A",
                                               "R Role 1: user CN=Dee,OU=U via Team A > Sub",
                                               "R Role 1: user CN=Ann,OU=U",
                                               // Team A written in other letter case is the same group,
                                               // read once for both roles.
                                               "R Role 2: group cn=team a,ou=g",
                                               "R Role 2: user CN=Bob,OU=U via Team A",
                                               "R Role 2: group CN=Sub,OU=G via Team A",
                                               "R Role 2: user CN=Carl,OU=U via Team A > Sub",
                                               "R Role 2: user CN=Dee,OU=U via Team A > Sub",
                                               "R Role 2: other CN=Contact,OU=C",
                                               "R Role 2: other CN=Gone,OU=U",
                                           }));
  // One read per level, each entry once: the teams and Ann and the two
  // others, then Bob, Carl and Sub, then Dee.
  EXPECT_EQ(directory.asked(), (std::vector<std::string>{"GroupsByPrefix R Role +member", "NestedLevel 5",
                                                         "NestedLevel 3", "NestedLevel 1"}));
  EXPECT_TRUE(directory.recorded().lines.empty());
}

TEST(NestedGroups, AChainDeeperThanTheLimitStopsThereWithANotice) {
  // Start -> L1 -> ... -> L33 -> a person.
  std::string text = "dn: CN=Start\nobjectClass: group\ncn: Start\nmember: CN=L1\n\n";
  for (int level = 1; level <= 33; ++level) {
    std::string next = level == 33 ? "CN=Person" : "CN=L" + std::to_string(level + 1);
    text += "dn: CN=L" + std::to_string(level) + "\nobjectClass: group\ncn: L" + std::to_string(level) +
            "\nmember: " + next + "\n\n";
  }
  text += "dn: CN=Person\nobjectClass: user\nname: Person\n";
  FakeDirectory directory(text);
  std::vector<std::string> expected;
  for (int level = 1; level <= 32; ++level) {
    std::string line = "Start: group CN=L" + std::to_string(level);
    for (int above = 1; above < level; ++above) line += (above == 1 ? " via L" : " > L") + std::to_string(above);
    expected.push_back(line);
  }
  EXPECT_EQ(WalkDown(directory, "Start"), expected);
  // 32 levels read, L32's values named as not followed.
  EXPECT_EQ(std::ranges::count(directory.asked(), std::string("NestedLevel 1")), 32);
  EXPECT_EQ(directory.recorded().lines, std::vector<std::string>{"too deep: L32"});
}

TEST(NestedGroups, UpwardThroughMemberOfWithACycle) {
  FakeDirectory directory(R"(dn: CN=Pat,OU=U
objectClass: user
cn: Pat
memberOf: CN=Team,OU=G
memberOf: CN=Elsewhere,OU=Other

dn: CN=Team,OU=G
objectClass: group
cn: Team
memberOf: CN=Role,OU=G

dn: CN=Role,OU=G
objectClass: group
cn: AWS SSO 1 Role
memberOf: CN=Team,OU=G
)");
  EXPECT_EQ(Walk(directory, NestedDirection::kMemberOf, *directory.PersonWithGroups("CN=Pat,OU=U")),
            (std::vector<std::string>{
                "Pat: group CN=Team,OU=G",
                "Pat: group CN=Role,OU=G via Team",
                "Pat: other CN=Elsewhere,OU=Other",
            }));
}

TEST(NestedGroups, LongMemberListsAreReadSliceBySlice) {
  // At most two values at once: the role's five members, and the team's
  // three, come in slices.
  FakeDirectory directory(R"(dn: CN=Role,OU=G
objectClass: group
cn: Role
member: CN=U1
member: CN=U2
member: CN=Team,OU=G
member: CN=U3
member: CN=U4

dn: CN=Team,OU=G
objectClass: group
cn: Team
member: CN=U5
member: CN=U6
member: CN=U7
)",
                          /*sliceSize=*/2);
  std::vector<std::string> reached = WalkDown(directory, "Role");
  EXPECT_EQ(reached, (std::vector<std::string>{
                         "Role: other CN=U1",
                         "Role: other CN=U2",
                         "Role: group CN=Team,OU=G",
                         "Role: other CN=U5 via Team",
                         "Role: other CN=U6 via Team",
                         "Role: other CN=U7 via Team",
                         "Role: other CN=U3",
                         "Role: other CN=U4",
                     }));
  EXPECT_EQ(directory.asked(), (std::vector<std::string>{
                                   "GroupsByPrefix Role +member",
                                   "Slice CN=Role,OU=G member 2",
                                   "Slice CN=Role,OU=G member 4",
                                   "NestedLevel 5",
                                   "Slice CN=Team,OU=G member 2",
                                   "NestedLevel 3",
                               }));
}

TEST(NestedGroups, AFailedReadIsTheError) {
  FakeDirectory directory(kTeams);
  directory.Fail("NestedLevel 3", DirectoryError::Refused(51, "busy"));
  auto groups = directory.GroupsByPrefix("R Role", true);
  const std::vector<NamedEntry> entries = InNameOrder(*groups, "cn");
  NestedGroups nested(NestedDirection::kMembers, directory, 1);
  auto expanded = nested.Expand(entries);
  ASSERT_FALSE(expanded);
  EXPECT_EQ(expanded.error().Text(), "LDAP Result Code 51 \"Busy\": busy");
  EXPECT_TRUE(expanded.error().IsRefused());
}

}  // namespace
}  // namespace ldap_testing
