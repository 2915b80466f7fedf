// --nested end to end: the real binary against the slapd directory of nested
// teams (tests/fixtures/slapd/nested-teams.ldif), its reports compared with
// those that tests/support/nested_reports.py computes from ldapsearch's
// answers. That directory holds a role three levels above a person, a cycle,
// a person reachable by several paths, a contact and a group outside the
// base inside nested groups, an empty team and a chain deeper than 32
// levels. slapd hands out every value at once, so ranged values are tested
// against the domain controller (tests/ad).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/slapd/slapd_directory.h"

namespace {

using testing_support::NestedDirectory;
using testing_support::ProcessResult;

constexpr char kAccount[] = "314159265358";

// What nested_reports.py computes for `args` from the directory's answers.
std::string Expected(const std::vector<std::string>& args) {
  const testing_support::SlapdDirectory& directory = NestedDirectory();
  testing_support::ProcessOptions options;
  options.env["LDAP_URI"] = "ldap://127.0.0.1:" + directory.Get("SLAPD_PORT");
  options.env["LDAP_BINDDN"] = directory.Get("LDAPUSER");
  options.env["LDAP_PASSWORD"] = directory.Get("LDAPPASS");
  options.env["LDAP_BASE"] = "DC=keldor,DC=example";
  options.env["LDAPTLS_CACERT"] = directory.Get("SSL_CERT_FILE");
  std::vector<std::string> argv = {"python3", TESSAROW_SOURCE_DIR "/tests/support/nested_reports.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult run = testing_support::RunProcess(argv, options);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// The notice of the deep chain, once per report that meets it.
std::string TooDeep(const std::string& group) {
  return "Nested groups deeper than 32 levels: " + group + " is not expanded\n";
}

void ExpectRun(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  ProcessResult run = NestedDirectory().Run(args);
  EXPECT_EQ(run.out, out) << testing::PrintToString(args);
  EXPECT_EQ(run.err, err) << testing::PrintToString(args);
  EXPECT_EQ(run.status, 0) << testing::PrintToString(args);
}

TEST(NestedReports, MembersOfEveryRoleAtAnyDepth) {
  const std::string aws = std::string("AWS SSO ") + kAccount;
  ExpectRun({"members", "-a", kAccount, "--nested"}, "\n" + Expected({"members", aws}) + "\n", TooDeep("Deep 32"));
  ExpectRun({"members", "-e", "--nested", "-a", kAccount, "-d"},
            "\n" + Expected({"members", aws, "--email"}) + Expected({"members", "WW DivvyCloud ", "--email"}) + "\n",
            TooDeep("Deep 32"));
  // The lines the directory implies, written out once by hand as well.
  EXPECT_EQ(Expected({"members", aws, "--email"}),
            "Admin: \n"
            " Cy Nest: No email\n"
            " Ada Nest: ada.nest@keldor.example (via Platform Admins > SRE)\n"
            "CN=Far Team,OU=Groups,DC=elsewhere,DC=example: No email (via Platform Admins)\n"
            "CN=Nest Contact,OU=Contacts,DC=keldor,DC=example: No email (via Team Beta)\n"
            " Bo Nest: bo.nest@keldor.example (via Team Alpha)\n"
            "\n"
            "Deep: \n"
            "\n"
            "Loop: \n"
            " Di Nest: di.nest@keldor.example (via Loop A > Loop B)\n"
            "\n"
            "ReadOnly: \n"
            " Di Nest: di.nest@keldor.example\n"
            "\n");
}

TEST(NestedReports, GroupsOfAPersonAtAnyDepth) {
  for (const char* person : {"ada", "bo", "di", "eve"}) {
    const std::string email = std::string(person) + ".nest@keldor.example";
    // Eve's groups go 33 levels up: each report stops at the 32nd.
    const std::string deep = std::string(person) == "eve" ? TooDeep("Deep 02") : "";
    ExpectRun({"accounts", "-e", email, "--nested"}, "\n" + Expected({"accounts", email}) + "\n", deep);
    ExpectRun({"accounts", "-e", email, "--nested", "-a", "-d"},
              "\n" + Expected({"accounts", email, "AWS SSO"}) + Expected({"accounts", email, "WW DivvyCloud"}) + "\n",
              deep + deep);
  }
  EXPECT_EQ(Expected({"accounts", "bo.nest@keldor.example"}),
            "All accounts under this user: \n"
            "Account, Role: SRE\n"
            "Account, Role: Platform Admins (via SRE)\n"
            "Account, Role: Team Beta\n"
            "Account, Role: Team Alpha\n"
            "Account, Role: AWS SSO 314159265358 Admin (via Team Alpha)\n"
            "Account, Role: WW DivvyCloud Nested (via Team Alpha)\n");
}

TEST(NestedReports, DataFormatsCarryTheChain) {
  ExpectRun({"members", "-d", "--nested", "-o", "csv"},
            "kind,account,role,group,member_dn,name,email,via\r\n"
            "divvycloud,,Nested,WW DivvyCloud Nested,\"CN=Nest\\, Bo,OU=Users,DC=keldor,DC=example\","
            " Bo Nest,bo.nest@keldor.example,Team Alpha\r\n",
            "");
  ExpectRun({"accounts", "-e", "ada.nest@keldor.example", "-a", "--nested", "-o", "json"},
            "{\"person\":\"ada.nest@keldor.example\",\"person_dn\":\"CN=Nest\\\\, Ada,OU=Users,DC=keldor,DC=example\","
            "\"kind\":\"aws\",\"account\":\"314159265358\",\"role\":\"Admin\",\"group\":\"AWS SSO 314159265358 Admin\","
            "\"via\":[\"Platform Admins\",\"SRE\"]}\n",
            "");
  ExpectRun({"accounts", "-e", "di.nest@keldor.example", "--nested", "-o", "csv"},
            "person,person_dn,group,group_dn,kind,account,role,via\r\n"
            "di.nest@keldor.example,\"CN=Nest\\, Di,OU=Users,DC=keldor,DC=example\",Loop B,"
            "\"CN=Loop B,OU=Groups,DC=keldor,DC=example\",,,Loop B,\r\n"
            "di.nest@keldor.example,\"CN=Nest\\, Di,OU=Users,DC=keldor,DC=example\",Loop A,"
            "\"CN=Loop A,OU=Groups,DC=keldor,DC=example\",,,Loop A,Loop B\r\n"
            "di.nest@keldor.example,\"CN=Nest\\, Di,OU=Users,DC=keldor,DC=example\",AWS SSO 314159265358 Loop,"
            "\"CN=AWS SSO 314159265358 Loop,OU=Groups,DC=keldor,DC=example\",aws,314159265358,Loop,Loop A > Loop B\r\n"
            "di.nest@keldor.example,\"CN=Nest\\, Di,OU=Users,DC=keldor,DC=example\",AWS SSO 314159265358 ReadOnly,"
            "\"CN=AWS SSO 314159265358 ReadOnly,OU=Groups,DC=keldor,DC=example\",aws,314159265358,ReadOnly,\r\n",
            "");
}

// One search per level, however many groups the level holds: the group
// search, then the 32 levels below the roles (the deep chain sets the
// count; the other teams ride along in the same searches).
TEST(NestedReports, OneSearchPerLevel) {
  const testing_support::SlapdDirectory& directory = NestedDirectory();
  const std::string watched = testing_support::WatchedDn(1);
  const size_t from = testing_support::LogSize(directory);
  ProcessResult run = directory.Run({"members", "-a", kAccount, "--nested"}, {{"LDAPUSER", watched}});
  ASSERT_EQ(run.status, 0) << run.err;
  auto connections = testing_support::ConnectionsBoundAs(directory, from, testing_support::WatchedRdn(1));
  ASSERT_EQ(connections.size(), 1u);
  size_t searches = 0;
  for (const std::string& operation : connections[0].operations) {
    if (operation.find(" SRCH") != std::string::npos) ++searches;
  }
  EXPECT_EQ(searches, 1u + 32u);
}

}  // namespace
