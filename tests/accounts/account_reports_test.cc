// The account reports over the fake directory: which groups each report
// finds, in which order, every column of their rows (JSON Lines) and the
// text report's lines, the messages, the nested reports' chains, and a
// failure part-way.
#include "accounts/account_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ldap/fake_directory.h"
#include "report/rendered.h"

namespace {

using ldap_testing::FakeDirectory;
using report_testing::Rendered;
using report_testing::Rows;
using report_testing::Text;
using tessarow::accounts::Nesting;
using tessarow::report::Renderer;
using tessarow::report::Table;
namespace accounts = tessarow::accounts;

// Jane's DN byte for byte as her entry in kDirectory stores it, with the comma in her cn escaped
// by a backslash. The failure test builds the last expected query from it, so it must stay equal
// to that dn line.
constexpr char kJane[] = "CN=Doe\\, Jane,OU=Users,DC=k";

// Jane is in two AWS SSO groups and a DivvyCloud group by her DN as stored,
// and in Billing by her DN in other letter case; Kim in Billing alone.
constexpr std::string_view kDirectory = R"(dn: CN=Doe\, Jane,OU=Users,DC=k
objectClass: user
cn: Doe, Jane
mail: jane.doe@k
memberOf: CN=AWS SSO 123456789012 Admin,OU=Groups,DC=k
memberOf: CN=WW DivvyCloud Admin,OU=Groups,DC=k
memberOf: CN=Finance Readers,OU=Groups,DC=k

dn: CN=Hara\, Kim,OU=Users,DC=k
objectClass: user
cn: Hara, Kim
mail: kim@k
memberOf: CN=AWS SSO 210987654321 Billing,OU=Groups,DC=k

dn: CN=Roe\, Rick,OU=Users,DC=k
objectClass: user
cn: Roe, Rick
mail: rick@k

dn: CN=aws sso 777777777777 Lower,OU=Groups,DC=k
objectClass: group
cn: aws sso 777777777777 Lower

dn: CN=AWS SSO 210987654321 Billing,OU=Groups,DC=k
objectClass: group
cn: AWS SSO 210987654321 Billing
member: CN=Hara\, Kim,OU=Users,DC=k
member: cn=doe\2C jane,ou=users,dc=k

dn: CN=AWS SSOAdmins,OU=Groups,DC=k
objectClass: group
cn: AWS SSOAdmins
member: CN=Doe\, Jane,OU=Users,DC=k

dn: CN=AWS SSO 123456789012 Admin,OU=Groups,DC=k
objectClass: group
cn: AWS SSO 123456789012 Admin
member: CN=Doe\, Jane,OU=Users,DC=k

dn: CN=WW DivvyCloud Admin,OU=Groups,DC=k
objectClass: group
cn: WW DivvyCloud Admin
member: CN=Doe\, Jane,OU=Users,DC=k

dn: CN=Finance Readers,OU=Groups,DC=k
objectClass: group
cn: Finance Readers
)";

// The groups come in an order that matches a byte-wise sort of their cn values: "AWS SSO 1..."
// sorts before "AWS SSOAdmins" because a space sorts before 'A', and upper case sorts before the
// lower-case "aws sso" group. The fake directory finds that lower-case group by prefix despite its
// letter case.
TEST(AccountReports, EveryGroupOfAPrefixInNameOrder) {
  FakeDirectory directory(kDirectory);
  auto text = Text([&](Renderer& out) { return accounts::ReturnAllAccounts(directory, "AWS SSO", out); });
  // Each name goes through GroupLine. Only the two names with "AWS SSO" followed by a space get
  // the label. "AWS SSOAdmins" has no space after the prefix, and the lower-case name fails the
  // rewrite's case-sensitive compare, so both stay unchanged.
  EXPECT_EQ(text.out,
            "All AWS SSO accounts. \n"
            "Account, Role: 123456789012 Admin\n"
            "Account, Role: 210987654321 Billing\n"
            "AWS SSOAdmins\n"
            "aws sso 777777777777 Lower\n");
  const std::string_view prefixes[] = {"AWS SSO", "WW DivvyCloud"};
  // Rows list all AWS SSO groups first, then the DivvyCloud ones, each block in name order. A name
  // the prefix and a space do not begin gets kind null and the whole name as its role.
  auto rows =
      Rows(Table::kAccounts, false, [&](Renderer& out) { return accounts::AccountRows(directory, prefixes, out); });
  // With false as Rows' second argument, no "via" column appears; the nested test passes true and
  // gets one. The asked() log shows a "+member" suffix when member values were fetched.
  EXPECT_EQ(rows.out,
            R"({"kind":"aws","account":"123456789012","role":"Admin","group":"AWS SSO 123456789012 Admin"}
{"kind":"aws","account":"210987654321","role":"Billing","group":"AWS SSO 210987654321 Billing"}
{"kind":null,"account":null,"role":"AWS SSOAdmins","group":"AWS SSOAdmins"}
{"kind":null,"account":null,"role":"aws sso 777777777777 Lower","group":"aws sso 777777777777 Lower"}
{"kind":"divvycloud","account":null,"role":"Admin","group":"WW DivvyCloud Admin"}
)");
  // The text report asks for the member values too, the rows for names alone.
  EXPECT_EQ(directory.asked(), (std::vector<std::string>{"GroupsByPrefix AWS SSO +member", "GroupsByPrefix AWS SSO",
                                                         "GroupsByPrefix WW DivvyCloud"}));
}

// The two reports match the person differently. The text report finds Jane by "JANE.DOE@k", so the
// fake directory matches the address without regard to case.
TEST(AccountReports, OnePersonsGroupsOfAPrefix) {
  FakeDirectory directory(kDirectory);
  // The text report matches the DN byte for byte among the member values:
  // Billing holds Jane's DN in other letter case.
  auto text =
      Text([&](Renderer& out) { return accounts::ReturnPrefUserAccounts(directory, "AWS SSO", "JANE.DOE@k", out); });
  // Billing is missing here because its member value spells Jane's DN in lower case with \2C. AWS
  // SSOAdmins appears, unrewritten, because its member value equals her DN exactly.
  EXPECT_EQ(text.out,
            "AWS SSO accounts under this user: \n"
            "Account, Role: 123456789012 Admin\n"
            "AWS SSOAdmins\n");
  // The rows come from the server's own match of the DN.
  const std::string_view prefixes[] = {"AWS SSO", "WW DivvyCloud"};
  auto rows = Rows(Table::kPersonAccounts, false,
                   [&](Renderer& out) { return accounts::PersonAccountRows(directory, prefixes, "jane.doe@k", out); });
  // The columns every row of this report shares. The backslash of the DN appears doubled by JSON
  // string escaping.
  const std::string jane = R"({"person":"jane.doe@k","person_dn":"CN=Doe\\, Jane,OU=Users,DC=k",)";
  // Billing appears in the rows, though not in the text report, because the server matched its
  // lower-case member value to Jane.
  EXPECT_EQ(rows.out,
            jane +
                R"("kind":"aws","account":"123456789012","role":"Admin","group":"AWS SSO 123456789012 Admin"})"
                "\n" +
                jane +
                R"("kind":"aws","account":"210987654321","role":"Billing","group":"AWS SSO 210987654321 Billing"})"
                "\n" +
                jane +
                R"("kind":null,"account":null,"role":"AWS SSOAdmins","group":"AWS SSOAdmins"})"
                "\n" +
                jane +
                R"("kind":"divvycloud","account":null,"role":"Admin","group":"WW DivvyCloud Admin"})"
                "\n");
}

// This report needs no prefix. It follows the order of the memberOf values on Jane's entry rather
// than name order, so Finance Readers, with no known prefix, is listed too.
TEST(AccountReports, EveryGroupOfOnePersonInMemberOfOrder) {
  FakeDirectory directory(kDirectory);
  // Each line is MemberOfLine applied to the first DN component of a memberOf value, so "CN="
  // becomes the label.
  auto text = Text([&](Renderer& out) { return accounts::ReturnAllUserAccounts(directory, "jane.doe@k", out); });
  EXPECT_EQ(text.out,
            "All accounts under this user: \n"
            "Account, Role: AWS SSO 123456789012 Admin\n"
            "Account, Role: WW DivvyCloud Admin\n"
            "Account, Role: Finance Readers\n");
  // Group rows add the group's name and the full memberOf DN as group_dn. Kind, account and role
  // derive from the name as in the account rows, with role taking the whole name when no prefix
  // applies.
  auto rows = Rows(Table::kPersonGroups, false,
                   [&](Renderer& out) { return accounts::PersonGroupRows(directory, "jane.doe@k", out); });
  const std::string jane = R"({"person":"jane.doe@k","person_dn":"CN=Doe\\, Jane,OU=Users,DC=k",)";
  EXPECT_EQ(
      rows.out,
      jane +
          R"("group":"AWS SSO 123456789012 Admin","group_dn":"CN=AWS SSO 123456789012 Admin,OU=Groups,DC=k","kind":"aws","account":"123456789012","role":"Admin"})"
          "\n" +
          jane +
          R"("group":"WW DivvyCloud Admin","group_dn":"CN=WW DivvyCloud Admin,OU=Groups,DC=k","kind":"divvycloud","account":null,"role":"Admin"})"
          "\n" +
          jane +
          R"("group":"Finance Readers","group_dn":"CN=Finance Readers,OU=Groups,DC=k","kind":null,"account":null,"role":"Finance Readers"})"
          "\n");
}

// Every message case is written as ordinary output, and none sets a failure. Empty or unknown
// input yields its message alone, while a person or prefix with nothing found gets the heading
// first.
TEST(AccountReports, TheMessagesOfEachReport) {
  FakeDirectory directory(kDirectory);
  struct Case {
    // The common signature of the three text reports lets one array hold lambdas with different
    // captures.
    std::function<std::expected<void, tessarow::ldap::DirectoryError>(Renderer&)> report;
    std::string text;
  };
  const Case cases[] = {
      {[&](Renderer& out) { return accounts::ReturnPrefUserAccounts(directory, "AWS SSO", "", out); }, "Empty Input\n"},
      {[&](Renderer& out) { return accounts::ReturnAllUserAccounts(directory, "", out); }, "Empty Input\n"},
      {[&](Renderer& out) { return accounts::ReturnAllAccounts(directory, "", out); }, "Empty Input\n"},
      {[&](Renderer& out) { return accounts::ReturnPrefUserAccounts(directory, "AWS SSO", "nobody@k", out); },
       "Not a valid email\n"},
      {[&](Renderer& out) { return accounts::ReturnAllUserAccounts(directory, "nobody@k", out); },
       "Not a valid email\n"},
      {[&](Renderer& out) { return accounts::ReturnPrefUserAccounts(directory, "WW DivvyCloud", "kim@k", out); },
       "WW DivvyCloud accounts under this user: \nNo accounts found with this email and group prefix.\n"},
      {[&](Renderer& out) { return accounts::ReturnAllUserAccounts(directory, "rick@k", out); },
       "All accounts under this user: \nNo groups found.\n"},
      {[&](Renderer& out) { return accounts::ReturnAllAccounts(directory, "Nothing", out); },
       "All Nothing accounts. \nNo groups found.\n"},
  };
  for (const Case& c : cases) {
    // Text collects what the report wrote into out, and into failure the error of a returned
    // std::expected, if any.
    Rendered text = Text(c.report);
    EXPECT_EQ(text.out, c.text);
    EXPECT_FALSE(text.failure);
  }
  // The data formats answer false for an address no entry holds.
  const std::string_view prefixes[] = {"AWS SSO"};
  Rendered rows = Rows(Table::kPersonAccounts, false, [&](Renderer& out) {
    // The row formats print no message for an unknown address. Instead the result compares equal
    // to false and nothing is written, as the next check confirms.
    auto found = accounts::PersonAccountRows(directory, prefixes, "nobody@k", out);
    EXPECT_EQ(found, false);
    return found;
  });
  EXPECT_EQ(rows.out, "");
}

// Ada is in Team, Team in Crew and in the AWS role, Crew in the DivvyCloud
// role and, through Loop, in Team again.
constexpr std::string_view kNested = R"(dn: CN=Ada,OU=U
objectClass: user
cn: Ada
mail: ada@k
memberOf: CN=Team,OU=G

dn: CN=Team,OU=G
objectClass: group
cn: Team
memberOf: CN=Crew,OU=G
memberOf: CN=AWS SSO 1 Admin,OU=G

dn: CN=Crew,OU=G
objectClass: group
cn: Crew
memberOf: CN=WW DivvyCloud Viewer,OU=G
memberOf: CN=Loop,OU=G

dn: CN=Loop,OU=G
objectClass: group
cn: Loop
memberOf: CN=Team,OU=G

dn: CN=AWS SSO 1 Admin,OU=G
objectClass: group
cn: AWS SSO 1 Admin

dn: CN=WW DivvyCloud Viewer,OU=G
objectClass: group
cn: ww divvycloud Viewer
)";

TEST(AccountReports, NestedGroupsWithTheChainFromTheGroupDownToThePerson) {
  FakeDirectory directory(kNested);
  // With nested set, the report also follows the memberOf values of each group, giving every group
  // reached with the chain that led to it.
  const Nesting nested{.nested = true, .lookupWindow = 1};
  auto all = Text([&](Renderer& out) { return accounts::ReturnAllUserAccounts(directory, "ada@k", out, nested); });
  // The walk is depth-first in memberOf order: Team, then Crew under it, then Crew's groups,
  // before Team's second group. Loop's way back to Team adds no line, so each group appears once
  // and the cycle ends. A chain lists the nearest group first, so "Crew > Team" means reached
  // through Crew, which was reached through Team.
  EXPECT_EQ(all.out,
            "All accounts under this user: \n"
            "Account, Role: Team\n"
            "Account, Role: Crew (via Team)\n"
            "Account, Role: WW DivvyCloud Viewer (via Crew > Team)\n"
            "Account, Role: Loop (via Crew > Team)\n"
            "Account, Role: AWS SSO 1 Admin (via Team)\n");
  // A prefix is matched without regard to letter case, as the server does.
  auto divvy = Text([&](Renderer& out) {
    return accounts::ReturnPrefUserAccounts(directory, "WW DivvyCloud", "ada@k", out, nested);
  });
  // The prefix report names this group by its cn, "ww divvycloud Viewer". The group is found by a
  // case-blind match, but GroupLine leaves it without the label because its own compare counts
  // case.
  EXPECT_EQ(divvy.out, "WW DivvyCloud accounts under this user: \nww divvycloud Viewer (via Crew > Team)\n");
  const std::string_view prefixes[] = {"AWS SSO", "WW DivvyCloud"};
  // With true, each row carries a via array, nearest group first. Team, Crew and Loop give no rows
  // because neither prefix begins their names. The lower-case DivvyCloud cn gets kind null, while
  // "AWS SSO 1 Admin" gets kind aws, account null and role "1 Admin".
  auto rows = Rows(Table::kPersonAccounts, true, [&](Renderer& out) {
    return accounts::PersonAccountRows(directory, prefixes, "ada@k", out, nested);
  });
  EXPECT_EQ(
      rows.out,
      R"({"person":"ada@k","person_dn":"CN=Ada,OU=U","kind":"aws","account":null,"role":"1 Admin","group":"AWS SSO 1 Admin","via":["Team"]}
{"person":"ada@k","person_dn":"CN=Ada,OU=U","kind":null,"account":null,"role":"ww divvycloud Viewer","group":"ww divvycloud Viewer","via":["Crew","Team"]}
)");
}

// FakeDirectory's second argument hands long value lists out in slices of that size. Every report
// must give the same bytes whether its lists arrive whole or sliced.
TEST(AccountReports, TheSameWhenLongListsComeInSlices) {
  const std::string_view prefixes[] = {"AWS SSO", "WW DivvyCloud"};
  // The outputs of four reports are concatenated into one string, so a single comparison covers
  // them all.
  auto reports = [&](FakeDirectory& directory) {
    std::string all;
    all += Text([&](Renderer& out) {
             return accounts::ReturnPrefUserAccounts(directory, "AWS SSO", "jane.doe@k", out);
           }).out;
    all += Text([&](Renderer& out) { return accounts::ReturnAllUserAccounts(directory, "jane.doe@k", out); }).out;
    all += Rows(Table::kPersonGroups, false, [&](Renderer& out) {
             return accounts::PersonGroupRows(directory, "jane.doe@k", out);
           }).out;
    all += Rows(Table::kPersonAccounts, false, [&](Renderer& out) {
             return accounts::PersonAccountRows(directory, prefixes, "kim@k", out);
           }).out;
    return all;
  };
  FakeDirectory whole(kDirectory);
  const std::string expected = reports(whole);
  // Sizes 1 and 2 split Jane's three memberOf values and Billing's two member values over several
  // slices.
  for (size_t sliceSize : {1, 2}) {
    FakeDirectory sliced(kDirectory, sliceSize);
    EXPECT_EQ(reports(sliced), expected) << "slices of " << sliceSize;
    // At least one logged query starts with "Slice", which proves the sliced path actually ran
    // rather than passing because nothing was sliced.
    EXPECT_TRUE(std::ranges::any_of(sliced.asked(), [](const std::string& q) { return q.starts_with("Slice"); }));
  }
}

// With slices of one value, fetching Jane's memberOf takes several queries. Failing the second one
// shows the report stops at once.
TEST(AccountReports, AFailureStopsTheReportAfterWhatWasWritten) {
  FakeDirectory directory(kDirectory, /*sliceSize=*/1);
  // Jane's memberOf comes in slices; the second one fails.
  directory.Fail("Slice CN=Doe\\, Jane,OU=Users,DC=k memberOf 2",
                 tessarow::ldap::DirectoryError::Network("ldap: response channel closed"));
  auto text = Text([&](Renderer& out) { return accounts::ReturnAllUserAccounts(directory, "jane.doe@k", out); });
  // Only the heading is written, even though the first slice had already arrived, so the report
  // gathers every slice before printing any group.
  EXPECT_EQ(text.out, "All accounts under this user: \n");
  EXPECT_EQ(text.failure, "ldap: response channel closed");
  // The failing slice query is the last one sent: nothing was asked after the failure.
  EXPECT_EQ(directory.asked().back(), std::string("Slice ") + kJane + " memberOf 2");
}

}  // namespace
