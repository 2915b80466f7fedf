// The text membership report's exchange over the fake directory: groups
// opened in order, each member looked up on its own, and a group's missing
// slices asked for only once every look-up handed on before it has been read.
#include "ldap/member_lookups.h"

#include <gtest/gtest.h>

#include "ldap/fake_directory.h"

namespace ldap_testing {
namespace {

using tessarow::ldap::InNameOrder;
using tessarow::ldap::MemberLookups;
using tessarow::ldap::NamedEntry;

TEST(MemberLookups, SlicesOfAGroupAreAskedForWhenNoLookUpIsOnItsWay) {
  FakeDirectory directory(R"(dn: CN=G1
objectClass: group
cn: G1
member: CN=A
member: CN=B

dn: CN=G2
objectClass: group
cn: G2
member: CN=C
member: CN=D
member: CN=E

dn: CN=G3
objectClass: group
cn: G3
member: CN=F

dn: CN=A
objectClass: user
name: Doe, Ann
mail: ann@k

dn: CN=E
objectClass: user
name: Eve
)",
                          /*sliceSize=*/2);
  auto groups = directory.GroupsByPrefix("G", /*withMembers=*/true);
  const std::vector<NamedEntry> entries = InNameOrder(*groups, "cn");
  MemberLookups lookups(directory, entries, 32);
  std::vector<std::string> people;
  for (size_t group = 0; group < entries.size(); ++group) {
    auto members = lookups.OpenNextGroup();
    ASSERT_TRUE(members);
    for (std::string_view member : *members) {
      auto person = lookups.Next();
      ASSERT_TRUE(person);
      std::string line(member);
      for (const std::string& value : *person) line += " | " + value;
      people.push_back(line);
    }
  }
  EXPECT_EQ(people,
            (std::vector<std::string>{"CN=A | Doe, Ann | ann@k", "CN=B", "CN=C", "CN=D", "CN=E | Eve", "CN=F"}));
  EXPECT_EQ(directory.asked(), (std::vector<std::string>{
                                   "GroupsByPrefix G +member",
                                   "LookUpPerson CN=A",
                                   "LookUpPerson CN=B",
                                   "Slice CN=G2 member 2",
                                   "LookUpPerson CN=C",
                                   "LookUpPerson CN=D",
                                   "LookUpPerson CN=E",
                                   "LookUpPerson CN=F",
                               }));
}

}  // namespace
}  // namespace ldap_testing
