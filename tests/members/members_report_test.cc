// The `members` command end to end: the real binary against the slapd test
// directories (tests/fixtures/slapd), whole outputs compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fixtures/slapd/slapd_directory.h"

namespace {

using testing_support::BulkDirectory;
using testing_support::ProcessResult;
using testing_support::ExpectFatal;
using testing_support::ExpectReports;
using testing_support::ReportCase;
using testing_support::SampleDirectory;

constexpr char kAccountFlagMessage[] =
    "Please input an account flag. You can run tessarow members -h for all valid flags.\n";

// Account 123456789012 with -e, without the closing empty line of the command.
constexpr char kAccountWithMail[] =
    "Admin: \n"
    " Jane Doe: jane.doe@keldor.example\n"
    " Richard Roe: No email\n"
    "\n"
    "ReadOnly: \n"
    "svc-audit: No email\n"
    "\n";

TEST(MembersReport, RolesOfOneAccountWithTheirMembers) {
  ExpectReports({
      {{"members", "-a", "123456789012", "-e"}, std::string("\n") + kAccountWithMail + "\n"},
      {{"members", "--aws=123456789012"},
       "\n"
       "Admin: \n"
       " Jane Doe\n"
       " Richard Roe\n"
       "\n"
       "ReadOnly: \n"
       "svc-audit\n"
       "\n"
       "\n"},
      // The Auditor group names Kim in other letter case: the server still
      // finds her entry.
      {{"members", "-e", "-a", "210987654321"},
       "\n"
       "Auditor: \n"
       " Kim Hara: kim(hara)*\\x@keldor.example\n"
       "\n"
       "Billing: \n"
       " Kim Hara: kim(hara)*\\x@keldor.example\n"
       "\n"
       "ReadOnly: \n"
       " Richard Roe: No email\n"
       "\n"
       "\n"},
  });
}

TEST(MembersReport, EveryKindOfMemberAndGroupName) {
  ExpectReports({
      // The account alone as a group name; the prefix removed twice; a name
      // without space after its comma, one with two commas, two addresses,
      // and members that are no user (nested group, contact, gone).
      {{"members", "-a", "555555555555", "-e"},
       "\n"
       "AWS SSO 555555555555: \n"
       "\n"
       "Twice: \n"
       "Edgar Poe: edgar.poe@keldor.example\n"
       "\n"
       "Admin: \n"
       "Edgar Poe: edgar.poe@keldor.example\n"
       "Smith, John, Jr.: john.smith@keldor.example\n"
       " Tess Twomail: No email\n"
       "CN=Finance Readers,OU=Groups,DC=keldor,DC=example: No email\n"
       "CN=External Contact,OU=Contacts,DC=keldor,DC=example: No email\n"
       "CN=Gone User,OU=Users,DC=keldor,DC=example: No email\n"
       "\n"
       "\n"},
      // The beginning of longer account numbers: whole names as headings.
      {{"members", "-a", "12345"},
       "\n"
       "Admin: \n"
       "svc-deploy\n"
       "\n"
       "AWS SSO 123456789012 Admin: \n"
       " Jane Doe\n"
       " Richard Roe\n"
       "\n"
       "AWS SSO 123456789012 ReadOnly: \n"
       "svc-audit\n"
       "\n"
       "\n"},
      {{"members", "-a", "777777777777"}, "\naws sso 777777777777 Lower: \n\n\n"},
  });
}

TEST(MembersReport, DivvyCloudRolesKeepTheirWholeNames) {
  const std::string divvy =
      "Reader: \n"  // stored with two spaces after the prefix
      " Kim Hara\n"
      "\n"
      "WW DivvyCloud Admin: \n"
      " Jane Doe\n"
      "\n"
      "WW DivvyCloud Auditor: \n"
      " Richard Roe\n"
      "\n";
  ExpectReports({
      {{"members", "-d"}, "\n" + divvy + "\n"},
      {{"members", "-a", "000000000000", "-d"}, "\nNo groups found.\n" + divvy + "\n"},
      {{"members", "-d", "-e", "-a", "123456789012"},
       std::string("\n") + kAccountWithMail +
           "Reader: \n"
           " Kim Hara: kim(hara)*\\x@keldor.example\n"
           "\n"
           "WW DivvyCloud Admin: \n"
           " Jane Doe: jane.doe@keldor.example\n"
           "\n"
           "WW DivvyCloud Auditor: \n"
           " Richard Roe: No email\n"
           "\n"
           "\n"},
  });
}

TEST(MembersReport, AccountNumbersMatchLiterally) {
  ExpectReports({
      // Unescaped, 12*45 would also match 12345 and 123456789012.
      {{"members", "-a", "12*45"}, "\nAdmin: \nsvc-deploy\n\n\n"},
      {{"members", "-a", "(1)\\2", "-e"}, "\nAdmin: \n\n\n"},
      {{"members", "-a", "1)(cn=*"}, "\nNo groups found.\n\n"},
      {{"members", "-a", "000"}, "\nNo groups found.\n\n"},
  });
}

TEST(MembersReport, WithoutAnAccountFlagNothingConnects) {
  // Nothing listens on port 1: a connection attempt would end the process.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"members"}, {"members", "-e"}, {"members", "-a", ""}, {"members", "--aws="}}) {
    ProcessResult result = SampleDirectory().Run(args, {{"LDAPSERV", "127.0.0.1:1"}});
    EXPECT_EQ(result.out, std::string("\n") + kAccountFlagMessage + "\n") << testing::PrintToString(args);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(MembersReport, MissingCredentialsStopBeforeAnything) {
  ProcessResult result = SampleDirectory().Run({"members", "-a", "123456789012"}, {{"LDAPPASS", ""}});
  EXPECT_EQ(result.out, "Please configure your credentials with the configure command\n");
  EXPECT_TRUE(result.err.starts_with("Error: no settings file at ")) << result.err;
  EXPECT_EQ(result.status, 1);
}

TEST(MembersReport, DirectoryFailureLeavesTheLinesAlreadyPrinted) {
  // This account may read two entries per search: the DivvyCloud search (three
  // groups) fails after the AWS report has printed everything.
  ProcessResult result = SampleDirectory().Run({"members", "-a", "123456789012", "-d", "-e"},
                                               {{"LDAPUSER", std::string(testing_support::kLimitedDn)}});
  EXPECT_EQ(result.out, std::string("\n") + kAccountWithMail);
  ExpectFatal(result, "LDAP Result Code 4 \"Size Limit Exceeded\": ");
}

TEST(MembersReport, EachReportOpensItsOwnSessionAndLeavesItOpen) {
  const auto& directory = SampleDirectory();
  size_t from = testing_support::LogSize(directory);
  ProcessResult result =
      directory.Run({"members", "-a", "123456789012", "-d"}, {{"LDAPUSER", testing_support::WatchedDn(4)}});
  ASSERT_EQ(result.status, 0) << result.err;

  auto connections = testing_support::ConnectionsBoundAs(directory, from, testing_support::WatchedRdn(4));
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_LT(connections[1].accepted, connections[0].closed);
  // The group search, then one look-up per member: three in each report.
  const std::vector<std::string> operations = {"op=0 STARTTLS", "op=1 BIND", "op=2 SRCH",
                                               "op=3 SRCH",     "op=4 SRCH", "op=5 SRCH"};
  EXPECT_EQ(connections[0].operations, operations);
  EXPECT_EQ(connections[1].operations, operations);
}

// More role groups than two pages hold, each printed once, in name order, with
// its member looked up.
TEST(MembersReport, LargeAccountPagesThroughEveryRole) {
  const auto& directory = BulkDirectory();
  const std::string prefix = "AWS SSO 999999999999 ";
  std::map<std::string, std::pair<std::string, std::string>> people;  // DN -> name, mail
  std::vector<std::pair<std::string, std::vector<std::string>>> roles;  // role -> member DNs
  for (const auto& entry : testing_support::ReadLdif(directory.dir + "/bulk.ldif")) {
    std::map<std::string, std::vector<std::string>> values;
    for (const auto& [name, value] : entry) values[name].push_back(value);
    const std::string& cn = values["cn"].front();
    if (values["objectClass"].front() == "user") {
      people[values["dn"].front()] = {cn, values["mail"].empty() ? "No email" : values["mail"].front()};
    } else if (cn.starts_with(prefix)) {
      roles.emplace_back(cn.substr(prefix.size()), values["member"]);
    }
  }
  ASSERT_GT(roles.size(), 1000u);
  std::sort(roles.begin(), roles.end());

  std::string expected = "\n";
  for (const auto& [role, members] : roles) {
    expected += role + ": \n";
    for (const std::string& dn : members) {
      auto [name, mail] = people.at(dn);
      size_t comma = name.find(", ");
      if (comma != std::string::npos) name = name.substr(comma + 1) + " " + name.substr(0, comma);
      expected += name + ": " + mail + "\n";
    }
    expected += "\n";
  }
  expected += "\n";

  ProcessResult result = directory.Run({"members", "-a", "999999999999", "-e"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected);
}

// Look-ups sent ahead of their answers: the same reports, byte for byte, on
// the large account and on the groups of every kind of member.
TEST(MembersReport, LookupWindowGivesTheSameReports) {
  struct Case {
    const testing_support::SlapdDirectory& directory;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {BulkDirectory(), {"members", "-a", "999999999999", "-e"}},
      {SampleDirectory(), {"members", "-a", "555555555555", "-e", "-d"}},
  };
  for (const Case& c : cases) {
    ProcessResult one = c.directory.Run(c.args, {{"LDAPWINDOW", "1"}});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_GT(one.out.size(), 300u);
    for (const char* window : {"2", "32"}) {
      ProcessResult windowed = c.directory.Run(c.args, {{"LDAPWINDOW", window}});
      EXPECT_EQ(windowed.err, "") << window;
      EXPECT_EQ(windowed.status, 0) << window;
      EXPECT_TRUE(windowed.out == one.out) << window << "\n" << windowed.out.substr(0, 2000);
    }
  }
}

}  // namespace
