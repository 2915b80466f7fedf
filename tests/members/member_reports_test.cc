// The membership reports over the fake directory: each role group's members
// with their display names and addresses, in the text report and as rows,
// with nested groups, the progress they report, and a failure part-way.
#include "members/member_reports.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ldap/fake_directory.h"
#include "report/rendered.h"

namespace {

using ldap_testing::FakeDirectory;
using report_testing::Rows;
using report_testing::Text;
using tessarow::report::Renderer;
using tessarow::report::Table;
namespace members = tessarow::members;

// Role groups are the ones whose cn starts with this prefix, and what follows it becomes the role.
// So "AWS SSO 123456789012 Admin" is headed "Admin", and its rows carry 123456789012 as the
// account.
constexpr char kPrefix[] = "AWS SSO 123456789012";

// Admin holds Jane, a team with Sam in it, a DN no entry has, and Rick by
// his DN in other letter case (and through the team too); ReadOnly holds a
// person with two addresses.
constexpr std::string_view kDirectory = R"(dn: CN=AWS SSO 123456789012 ReadOnly,OU=G
objectClass: group
cn: AWS SSO 123456789012 ReadOnly
member: CN=Smith\, John\, Jr.,OU=U

dn: CN=AWS SSO 123456789012 Admin,OU=G
objectClass: group
cn: AWS SSO 123456789012 Admin
member: CN=Doe\, Jane,OU=U
member: CN=Team,OU=G
member: CN=Gone,OU=U
member: cn=roe\2c rick,ou=u

dn: CN=Team,OU=G
objectClass: group
cn: Team
member: CN=Sam,OU=U
member: CN=Roe\, Rick,OU=U

dn: CN=Doe\, Jane,OU=U
objectClass: user
name: Doe, Jane
mail: jane@k

dn: CN=Roe\, Rick,OU=U
objectClass: user
name: Roe,Rick

dn: CN=Sam,OU=U
objectClass: user
name: Sam
mail: sam@k

dn: CN=Smith\, John\, Jr.,OU=U
objectClass: user
name: Smith, John, Jr.
mail: js@k
mail: js2@k
)";

// "<heading> <done>/<total>" for each call.
class RecordedProgress final : public tessarow::report::Progress {
 public:
  void MembersLookedUp(const tessarow::report::RoleGroup& group, std::string_view prefix, size_t done,
                       size_t total) override {
    // Each call becomes one string, such as "Admin 2/4" once two of Admin's four members have been
    // looked up.
    calls.push_back(tessarow::report::RoleHeading(group, prefix) + " " + std::to_string(done) + "/" +
                    std::to_string(total));
  }
  // Kept in call order across every report run that shares this object.
  std::vector<std::string> calls;
};

TEST(MemberReports, EachRoleGroupWithItsMembersOneLookUpEach) {
  FakeDirectory directory(kDirectory);
  RecordedProgress progress;
  auto text = Text([&](Renderer& out) { return members::ReturnAllMembers(directory, kPrefix, progress, out); },
                   /*showEmail=*/true);
  // Jane's display name keeps the space after its comma. Team and Gone have no user entry, so
  // their DN stands in. Rick is found even though his member DN differs in letter case. Smith's
  // two addresses print as No email.
  EXPECT_EQ(text.out,
            "Admin: \n"
            " Jane Doe: jane@k\n"
            "CN=Team,OU=G: No email\n"
            "CN=Gone,OU=U: No email\n"
            "Rick Roe: No email\n"
            "\n"
            "ReadOnly: \n"
            "Smith, John, Jr.: No email\n"
            "\n");
  // There is one call before any look-up (0/n), then one per member, so a group of four gives five
  // calls.
  EXPECT_EQ(progress.calls, (std::vector<std::string>{"Admin 0/4", "Admin 1/4", "Admin 2/4", "Admin 3/4", "Admin 4/4",
                                                      "ReadOnly 0/1", "ReadOnly 1/1"}));
  // Five look-ups for five members: without nesting, the team is looked up like any other member
  // rather than expanded.
  EXPECT_EQ(std::ranges::count_if(directory.asked(), [](const std::string& q) { return q.starts_with("LookUp"); }), 5);
  // Without showEmail only names print. The same directory and progress are reused, so
  // progress.calls keeps growing but is not checked again.
  auto names = Text([&](Renderer& out) { return members::ReturnAllMembers(directory, kPrefix, progress, out); });
  EXPECT_EQ(names.out, "Admin: \n Jane Doe\nCN=Team,OU=G\nCN=Gone,OU=U\nRick Roe\n\nReadOnly: \nSmith, John, Jr.\n\n");
  // A prefix that no group's cn starts with.
  auto none = Text([&](Renderer& out) { return members::ReturnAllMembers(directory, "AWS SSO 999", progress, out); });
  EXPECT_EQ(none.out, "No groups found.\n");
  // An empty prefix gets a message of its own, distinct from No groups found.
  auto empty = Text([&](Renderer& out) { return members::ReturnAllMembers(directory, "", progress, out); });
  EXPECT_EQ(empty.out, "Empty account.\n");
}

TEST(MemberReports, TheRowsOfEveryMember) {
  FakeDirectory directory(kDirectory);
  // The base Progress is used as is, since this test checks only the rows and what the directory
  // was asked.
  tessarow::report::Progress progress;
  const std::string_view prefixes[] = {kPrefix};
  // False here because the report is flat; the nested runs below pass true along with nested.
  auto rows = Rows(Table::kMembers, false,
                   [&](Renderer& out) { return members::MemberRows(directory, prefixes, progress, out); });
  const std::string admin =
      R"({"kind":"aws","account":"123456789012","role":"Admin","group":"AWS SSO 123456789012 Admin",)";
  // Members without a single address (Team, Gone, Smith) get email null. member_dn keeps the DN
  // exactly as the group lists it, lower case for Rick.
  EXPECT_EQ(
      rows.out,
      admin +
          R"("member_dn":"CN=Doe\\, Jane,OU=U","name":" Jane Doe","email":"jane@k"})"
          "\n" +
          admin +
          R"("member_dn":"CN=Team,OU=G","name":"CN=Team,OU=G","email":null})"
          "\n" +
          admin +
          R"("member_dn":"CN=Gone,OU=U","name":"CN=Gone,OU=U","email":null})"
          "\n" +
          admin +
          R"("member_dn":"cn=roe\\2c rick,ou=u","name":"Rick Roe","email":null})"
          "\n" +
          R"({"kind":"aws","account":"123456789012","role":"ReadOnly","group":"AWS SSO 123456789012 ReadOnly","member_dn":"CN=Smith\\, John\\, Jr.,OU=U","name":"Smith, John, Jr.","email":null})"
          "\n");
  // One read of the people per group, not one per member.
  EXPECT_EQ(directory.asked(),
            (std::vector<std::string>{"GroupsByPrefix AWS SSO 123456789012 +member", "PeopleByDn 4", "PeopleByDn 1"}));
}

TEST(MemberReports, NestedMembersOnceEachWithTheirChain) {
  FakeDirectory directory(kDirectory);
  tessarow::report::Progress progress;
  auto text = Text(
      [&](Renderer& out) { return members::ReturnAllMembers(directory, kPrefix, progress, out, 1, /*nested=*/true); },
      /*showEmail=*/true);
  // The team stands for its members; Rick, a direct member too, is listed
  // once, by the shorter chain.
  EXPECT_EQ(text.out,
            "Admin: \n"
            " Jane Doe: jane@k\n"
            "Sam: sam@k (via Team)\n"
            "CN=Gone,OU=U: No email\n"
            "Rick Roe: No email\n"
            "\n"
            "ReadOnly: \n"
            "Smith, John, Jr.: No email\n"
            "\n");
  const std::string_view prefixes[] = {kPrefix};
  auto rows = Rows(Table::kMembers, true, [&](Renderer& out) {
    return members::MemberRows(directory, prefixes, progress, out, /*nested=*/true);
  });
  // Nested rows gain a via list naming the groups a member was reached through, empty for direct
  // members.
  EXPECT_NE(rows.out.find(R"("member_dn":"CN=Sam,OU=U","name":"Sam","email":"sam@k","via":["Team"]})"),
            std::string::npos)
      << rows.out;
  EXPECT_NE(rows.out.find(R"("member_dn":"CN=Doe\\, Jane,OU=U","name":" Jane Doe","email":"jane@k","via":[]})"),
            std::string::npos)
      << rows.out;
}

TEST(MemberReports, TheSameWhenLongMemberListsComeInSlices) {
  tessarow::report::Progress progress;
  const std::string_view prefixes[] = {kPrefix};
  // Runs the text report and the row report, flat and then nested, and joins all four outputs so
  // one comparison covers them.
  auto reports = [&](FakeDirectory& directory) {
    std::string all;
    for (bool nested : {false, true}) {
      all += Text([&](Renderer& out) {
               return members::ReturnAllMembers(directory, kPrefix, progress, out, 1, nested);
             }).out;
      all += Rows(Table::kMembers, nested, [&](Renderer& out) {
               return members::MemberRows(directory, prefixes, progress, out, nested);
             }).out;
    }
    return all;
  };
  FakeDirectory whole(kDirectory);
  const std::string expected = reports(whole);
  // Every size is below Admin's four members, so Admin's member list has to come in more than one
  // slice, which the Slice check confirms.
  for (size_t sliceSize : {1, 2, 3}) {
    FakeDirectory sliced(kDirectory, sliceSize);
    EXPECT_EQ(reports(sliced), expected) << "slices of " << sliceSize;
    EXPECT_TRUE(std::ranges::any_of(sliced.asked(), [](const std::string& q) { return q.starts_with("Slice"); }));
  }
}

TEST(MemberReports, AFailedLookUpStopsTheReportAfterTheLinesBeforeIt) {
  FakeDirectory directory(kDirectory);
  // The failure matches on the start of the request, so it hits the look-up of Rick under his
  // lower-case DN, the last Admin member.
  directory.Fail("LookUpPerson cn=roe", tessarow::ldap::DirectoryError::Refused(50, "no access"));
  tessarow::report::Progress progress;
  auto text = Text([&](Renderer& out) { return members::ReturnAllMembers(directory, kPrefix, progress, out); });
  // The lines before Rick's are written, Rick's is not, and the ReadOnly group is never reached.
  EXPECT_EQ(text.out, "Admin: \n Jane Doe\nCN=Team,OU=G\nCN=Gone,OU=U\n");
  // The refusal's result code is shown with its standard name ahead of the server's text.
  EXPECT_EQ(text.failure, "LDAP Result Code 50 \"Insufficient Access Rights\": no access");
}

}  // namespace
