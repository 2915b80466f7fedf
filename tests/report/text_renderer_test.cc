// The text report's wording: the lines of each report's points, its rows
// with and without a chain of groups, and how a group name or a memberOf
// value becomes a line. Expected texts written by hand.
#include "report/text_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace tessarow::report {
namespace {

// Each case drives the same calls through one report kind and compares the whole output.
// InputMissing and PersonUnknown give fixed lines. ListBegins gives a header naming the prefix.
// NoneFound gives a closing line that only the prefix report words differently. A via chain is
// joined with " > " and added in parentheses after the account line.
TEST(TextRenderer, EveryPointOfEachReportInItsWords) {
  struct Case {
    Report report;
    std::string_view prefix;
    std::string text;
  };
  const std::string_view via[] = {"Team", "Crew"};
  for (const Case& c : std::initializer_list<Case>{
           {Report::kGroups, "AWS SSO",
            "Empty Input\nNot a valid email\nAll AWS SSO accounts. \n"
            "Account, Role: 1 Admin\nCN=No Cn,OU=G\nAccount, Role: 1 Admin (via Team > Crew)\nNo groups found.\n"},
           {Report::kPersonsGroupsOfPrefix, "WW DivvyCloud",
            "Empty Input\nNot a valid email\nWW DivvyCloud accounts under this user: \n"
            "WW DivvyCloudx\nCN=No Cn,OU=G\nWW DivvyCloudx (via Team > Crew)\n"
            "No accounts found with this email and group prefix.\n"},
           {Report::kPersonsGroups, "",
            "Empty Input\nNot a valid email\nAll accounts under this user: \n"
            "Account, Role: No Cn\nAccount, Role: No Cn\nAccount, Role: No Cn (via Team > Crew)\nNo groups found.\n"},
       }) {
    StringLines lines;
    TextRenderer out(lines);
    out.Begin(c.report, c.prefix);
    out.InputMissing();
    out.PersonUnknown();
    out.ListBegins();
    // "WW DivvyCloudx" has no space after the prefix, so GroupLine leaves it whole. "AWS SSO 1
    // Admin" loses "AWS SSO " under kGroups.
    const std::string_view cn = c.report == Report::kPersonsGroupsOfPrefix ? "WW DivvyCloudx" : "AWS SSO 1 Admin";
    // kPersonsGroups ignores the group name even when one is given. Each of its lines comes from
    // the DN's first component through MemberOfLine: "CN=No Cn,OU=G" gives "CN=No Cn", which gives
    // "Account, Role: No Cn".
    out.Account({.person = "p", .personDn = "CN=P", .group = cn, .groupDn = "CN=No Cn,OU=G"});
    // With no group name, kGroups and the prefix report print the whole groupDn as the line.
    out.Account({.person = "p", .personDn = "CN=P", .group = std::nullopt, .groupDn = "CN=No Cn,OU=G"});
    out.Account({.person = "p", .personDn = "CN=P", .group = cn, .groupDn = "CN=No Cn,OU=G", .via = via});
    out.NoneFound();
    EXPECT_EQ(lines.text(), c.text) << c.prefix;
  }
}

// showEmail decides whether each member line carries ": email" or ": No email". A via chain is
// added after the email part.
TEST(TextRenderer, RoleGroupsAndTheirMembers) {
  const std::string_view via[] = {"Team"};
  for (bool showEmail : {false, true}) {
    StringLines lines;
    TextRenderer out(lines, showEmail);
    // In this report InputMissing reads "Empty account.".
    out.Begin(Report::kRoleMembers, "AWS SSO 1");
    out.InputMissing();
    out.ListBegins();  // the membership report has no header
    // The role header is RoleOf(group, prefix) plus ": ", so "AWS SSO 1 Admin" under prefix "AWS
    // SSO 1" gives "Admin: ".
    out.RoleBegins({.group = "AWS SSO 1 Admin", .groupDn = "CN=Admin"});
    // The member name is printed as given, leading space included.
    out.Member({.memberDn = "CN=J", .name = " Jane Doe", .email = "jane@k"});
    out.Member({.memberDn = "CN=R", .name = "Rick Roe", .email = std::nullopt});
    out.Member({.memberDn = "CN=S", .name = "Sam", .email = "sam@k", .via = via});
    out.Member({.memberDn = "CN=T", .name = "Tom", .email = std::nullopt, .via = via});
    // RoleEnds writes an empty line, which separates the roles in the expected text.
    out.RoleEnds();
    // With no group name the header falls back to the full groupDn.
    out.RoleBegins({.group = std::nullopt, .groupDn = "CN=No Cn"});
    out.RoleEnds();
    out.NoneFound();
    EXPECT_EQ(lines.text(), showEmail ? "Empty account.\nAdmin: \n Jane Doe: jane@k\nRick Roe: No email\n"
                                        "Sam: sam@k (via Team)\nTom: No email (via Team)\n\nCN=No Cn: \n\n"
                                        "No groups found.\n"
                                      : "Empty account.\nAdmin: \n Jane Doe\nRick Roe\nSam (via Team)\n"
                                        "Tom (via Team)\n\nCN=No Cn: \n\nNo groups found.\n");
  }
}

// Only the first occurrence of prefix plus a space becomes "Account, Role: ", wherever it stands.
// The match is case-sensitive. Anything after it, extra spaces included, is kept, and a prefix
// with nothing after it is left alone.
TEST(GroupLine, ReplacesOnlyTheFirstPrefixFollowedByASpace) {
  struct Case {
    std::string_view cn, prefix, line;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"AWS SSO 123456789012 Admin", "AWS SSO", "Account, Role: 123456789012 Admin"},
           {"WW DivvyCloud Auditor", "WW DivvyCloud", "Account, Role: Auditor"},
           {"AWS SSO 1 AWS SSO 2", "AWS SSO", "Account, Role: 1 AWS SSO 2"},
           {"AWS SSO", "AWS SSO", "AWS SSO"},  // the prefix alone, no space after it
           {"AWS SSOAdmins", "AWS SSO", "AWS SSOAdmins"},
           {"aws sso 1 Admin", "AWS SSO", "aws sso 1 Admin"},  // letter case counts
           {"Team AWS SSO 1 Admin", "AWS SSO", "Team Account, Role: 1 Admin"},
           {"WW DivvyCloud  Reader", "WW DivvyCloud", "Account, Role:  Reader"},
       }) {
    EXPECT_EQ(GroupLine(c.cn, c.prefix), c.line) << c.cn;
  }
}

// A backslash escapes the next character, so "\\," does not end the component. "\\\\" escapes the
// backslash itself, so the comma after it does. A trailing lone backslash is kept, and a leading
// comma gives an empty result.
TEST(FirstDnComponent, EndsAtTheFirstCommaNotEscaped) {
  struct Case {
    std::string_view dn, component;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"CN=Finance Readers,OU=Groups,DC=keldor,DC=example", "CN=Finance Readers"},
           {"CN=Doe\\, Ops Team,OU=Groups,DC=keldor", "CN=Doe\\, Ops Team"},
           {"CN=a\\\\,OU=Groups", "CN=a\\\\"},      // an escaped backslash, then a real comma
           {"CN=a\\2C b,OU=Groups", "CN=a\\2C b"},  // hex escape
           {"CN=x\\,y\\,z,DC=k", "CN=x\\,y\\,z"},
           {"CN=lonely", "CN=lonely"},
           {"CN=trailing\\", "CN=trailing\\"},  // a backslash at the very end
           {",DC=k", ""},
           {"", ""},
       }) {
    EXPECT_EQ(FirstDnComponent(c.dn), c.component) << c.dn;
  }
}

// Only an uppercase "CN=" matches, anywhere in the text and only once. So "CN=CN=x" keeps its
// second "CN=".
TEST(MemberOfLine, ReplacesTheFirstCapitalCnEquals) {
  EXPECT_EQ(MemberOfLine("CN=AWS SSO 123456789012 Admin"), "Account, Role: AWS SSO 123456789012 Admin");
  EXPECT_EQ(MemberOfLine("CN=Doe\\, Ops Team"), "Account, Role: Doe\\, Ops Team");
  EXPECT_EQ(MemberOfLine("cn=Ops Lower"), "cn=Ops Lower");
  EXPECT_EQ(MemberOfLine("OU=CN=x"), "OU=Account, Role: x");
  EXPECT_EQ(MemberOfLine("CN=CN=x"), "Account, Role: CN=x");
}

// Unlike GroupLine, every occurrence of prefix plus a space is removed. In "x AWS SSO 1 y AWS SSO
// 1 " both go, leaving "x y ". A prefix ending in a space needs a second space after it in the
// text. "AWS SSO 1234" fails to match because the next character is a digit, not a space.
TEST(RoleOf, RemovesEveryPrefixFollowedByASpace) {
  struct Case {
    std::string_view cn, prefix, role;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"AWS SSO 123456789012 Admin", "AWS SSO 123456789012", "Admin"},
           {"AWS SSO 123456789012", "AWS SSO 123456789012", "AWS SSO 123456789012"},  // no role after it
           {"AWS SSO 1 AWS SSO 1 Twice", "AWS SSO 1", "Twice"},
           {"AWS SSO 123456789012 Admin", "AWS SSO 1234", "AWS SSO 123456789012 Admin"},
           {"WW DivvyCloud Admin", "WW DivvyCloud ", "WW DivvyCloud Admin"},  // one space is not two
           {"WW DivvyCloud  Reader", "WW DivvyCloud ", "Reader"},
           {"aws sso 7 Lower", "AWS SSO 7", "aws sso 7 Lower"},
           {"x AWS SSO 1 y AWS SSO 1 ", "AWS SSO 1", "x y "},
       }) {
    EXPECT_EQ(RoleOf(c.cn, c.prefix), c.role) << c.cn;
  }
}

}  // namespace
}  // namespace tessarow::report
