// The `accounts` command end to end: the real binary against the sample slapd
// directory (tests/fixtures/slapd/examples.ldif and awkward-cases.ldif), whole
// outputs compared.
#include <gtest/gtest.h>


#include "fixtures/slapd/slapd_directory.h"

namespace {

using testing_support::ProcessResult;
using testing_support::ExpectFatal;
using testing_support::ExpectReports;
using testing_support::ReportCase;
using testing_support::SampleDirectory;

constexpr char kFlagMessage[] = "Please input a flag. You can run tessarow accounts -h for all valid flags. \n";

TEST(AccountsReport, AllAccountsOfEachKindInNameOrder) {
  const std::string aws =
      "All AWS SSO accounts. \n"
      "Account, Role: (1)\\2 Admin\n"
      "Account, Role: 12*45 Admin\n"
      "Account, Role: 12345 Admin\n"
      "Account, Role: 123456789012 Admin\n"
      "Account, Role: 123456789012 ReadOnly\n"
      "Account, Role: 210987654321 Auditor\n"
      "Account, Role: 210987654321 Billing\n"
      "Account, Role: 210987654321 ReadOnly\n"
      "Account, Role: 555555555555\n"
      "Account, Role: 555555555555 AWS SSO 555555555555 Twice\n"
      "Account, Role: 555555555555 Admin\n"
      "AWS SSOAdmins\n"                 // no space after the prefix: unchanged
      "aws sso 777777777777 Lower\n";   // found by the server, not rewritten
  const std::string divvy =
      "All WW DivvyCloud accounts. \n"
      "Account, Role:  Reader\n"
      "Account, Role: Admin\n"
      "Account, Role: Auditor\n";
  ExpectReports({
      {{"accounts", "-a", "-d"}, "\n" + aws + divvy + "\n"},
      {{"accounts", "-d"}, "\n" + divvy + "\n"},
      {{"accounts", "--aws"}, "\n" + aws + "\n"},
  });
}

TEST(AccountsReport, OnePersonsGroupsOfOneKind) {
  ExpectReports({
      {{"accounts", "-e", "jane.doe@keldor.example", "-a"},
       "\n"
       "AWS SSO accounts under this user: \n"
       "Account, Role: 123456789012 Admin\n"
       "\n"},
      // AWS SSO first, then DivvyCloud; the address is matched literally; the
      // 210987654321 Auditor group lists Kim's DN in other letter case, which
      // is no match.
      {{"accounts", "-d", "-e", "kim(hara)*\\x@keldor.example", "-a"},
       "\n"
       "AWS SSO accounts under this user: \n"
       "Account, Role: 210987654321 Billing\n"
       "WW DivvyCloud accounts under this user: \n"
       "Account, Role:  Reader\n"
       "\n"},
      {{"accounts", "--email=edgar.poe@keldor.example", "-a"},
       "\n"
       "AWS SSO accounts under this user: \n"
       "Account, Role: 555555555555 AWS SSO 555555555555 Twice\n"
       "Account, Role: 555555555555 Admin\n"
       "AWS SSOAdmins\n"
       "\n"},
  });
}

TEST(AccountsReport, EveryGroupOfOnePersonInMemberOfOrder) {
  ExpectReports({
      {{"accounts", "-e", "jane.doe@keldor.example"},
       "\n"
       "All accounts under this user: \n"
       "Account, Role: AWS SSO 123456789012 Admin\n"
       "Account, Role: WW DivvyCloud Admin\n"
       "Account, Role: Finance Readers\n"
       "\n"},
      // An escaped comma stays inside the name; a lower-case cn= is no label.
      {{"accounts", "-e", "edgar.poe@keldor.example"},
       "\n"
       "All accounts under this user: \n"
       "Account, Role: AWS SSO 555555555555 Admin\n"
       "Account, Role: Doe\\, Ops Team\n"
       "Account, Role: AWS SSOAdmins\n"
       "cn=Ops Lower\n"
       "Account, Role: AWS SSO 555555555555 AWS SSO 555555555555 Twice\n"
       "\n"},
  });
}

TEST(AccountsReport, ReportMessages) {
  ExpectReports({
      {{"accounts", "-e", "nobody@keldor.example", "-a", "-d"}, "\nNot a valid email\nNot a valid email\n\n"},
      {{"accounts", "-e", "nobody@keldor.example"}, "\nNot a valid email\n\n"},
      // Unescaped, the asterisk would match every address.
      {{"accounts", "-e", "*@keldor.example", "-a"}, "\nNot a valid email\n\n"},
      {{"accounts", "-e", "jane.doe@keldor.example)(mail=*", "-a"}, "\nNot a valid email\n\n"},
      {{"accounts", "-e", "lee.loner@keldor.example", "-a"},
       "\nAWS SSO accounts under this user: \nNo accounts found with this email and group prefix.\n\n"},
      {{"accounts", "-e", "lee.loner@keldor.example"}, "\nAll accounts under this user: \nNo groups found.\n\n"},
      // A mail-enabled group is found by address but is no user.
      {{"accounts", "-e", "ops@keldor.example"}, "\nAll accounts under this user: \nNo groups found.\n\n"},
  });

  ProcessResult blind =
      SampleDirectory().Run({"accounts", "-a", "-d"}, {{"LDAPUSER", std::string(testing_support::kBlindDn)}});
  EXPECT_EQ(blind.out,
            "\nAll AWS SSO accounts. \nNo groups found.\nAll WW DivvyCloud accounts. \nNo groups found.\n\n");
  EXPECT_EQ(blind.err, "");
  EXPECT_EQ(blind.status, 0);
}

TEST(AccountsReport, WithoutAReportFlagNothingConnects) {
  // Nothing listens on port 1: a connection attempt would end the process.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"accounts"}, {"accounts", "-e", ""}, {"accounts", "--email="}, {"accounts", "extra", "words"}}) {
    ProcessResult result = SampleDirectory().Run(args, {{"LDAPSERV", "127.0.0.1:1"}});
    EXPECT_EQ(result.out, std::string("\n") + kFlagMessage + "\n") << testing::PrintToString(args);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(AccountsReport, MissingCredentialsStopBeforeAnything) {
  for (const char* missing : {"LDAPUSER", "LDAPPASS", "LDAPSERV"}) {
    ProcessResult result = SampleDirectory().Run({"accounts", "-a"}, {{missing, std::nullopt}});
    EXPECT_EQ(result.out, "Please configure your credentials with the configure command\n") << missing;
    EXPECT_TRUE(result.err.starts_with("Error: no settings file at ")) << result.err;
    EXPECT_EQ(result.status, 1);
  }
}

TEST(AccountsReport, DirectoryFailureEndsTheCommandWhereItStands) {
  // Not UTF-8: the look-up filter does not compile; the DivvyCloud report and
  // the closing empty line never come.
  ProcessResult badAddress = SampleDirectory().Run({"accounts", "-e", "\xff@keldor.example", "-a", "-d"});
  EXPECT_EQ(badAddress.out, "\n");
  ExpectFatal(badAddress, "LDAP Result Code 201 \"Filter Compile Error\": ldap: error reading rune at position 6");

  ProcessResult limited =
      SampleDirectory().Run({"accounts", "-a", "-d"}, {{"LDAPUSER", std::string(testing_support::kLimitedDn)}});
  EXPECT_EQ(limited.out, "\n");
  ExpectFatal(limited, "LDAP Result Code 4 \"Size Limit Exceeded\": ");
}

TEST(AccountsReport, EachReportOpensItsOwnSessionAndLeavesItOpen) {
  const auto& directory = SampleDirectory();
  size_t from = testing_support::LogSize(directory);
  ProcessResult result = directory.Run({"accounts", "-a", "-d"}, {{"LDAPUSER", testing_support::WatchedDn(1)}});
  ASSERT_EQ(result.status, 0) << result.err;

  auto connections = testing_support::ConnectionsBoundAs(directory, from, testing_support::WatchedRdn(1));
  ASSERT_EQ(connections.size(), 2u);
  // The second session opened while the first was still open: neither report
  // closed its session.
  EXPECT_LT(connections[1].accepted, connections[0].closed);
  for (const auto& connection : connections) {
    EXPECT_EQ(connection.operations, (std::vector<std::string>{"op=0 STARTTLS", "op=1 BIND", "op=2 SRCH"}));
  }
}

}  // namespace
