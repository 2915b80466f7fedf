// The account reports against answers no slapd gives: attribute names in
// other letter case or with options, groups without a cn, a member listed
// twice. The scripted server (tests/fixtures/scripted_ldap) sends exact bytes.
#include <gtest/gtest.h>

#ifndef LDAP_TEST_DRIVER
#define LDAP_TEST_DRIVER ""  // the ldap tests' driver program is not used here
#endif
#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

const std::string kJane = "CN=Doe\\, Jane,OU=Users,DC=keldor,DC=example";

ProcessResult RunTessarowAgainst(const ScriptedServer& server, const std::vector<std::string>& args) {
  TempDir cwd;
  ProcessOptions options;
  options.cwd = cwd.path();
  options.env["LDAPUSER"] = "jane@keldor.example";
  options.env["LDAPPASS"] = "s3cret";
  options.env["LDAPSERV"] = server.address();
  options.env["SSL_CERT_FILE"] = LocalCa().ca;
  options.env["SSL_CERT_DIR"] = LocalCa().emptyDir;
  return testing_support::RunTessarow(args, options);
}

std::vector<std::string> Script(std::vector<std::string> steps) {
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), steps.begin(), steps.end());
  return script;
}

TEST(ScriptedAccounts, GroupWithoutLowerCaseCnShowsItsDn) {
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp("CN=AWS SSO 1 Zeta,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 1 Zeta"}}, {"member;range=0-1499", {kJane}}}))),
      Send(Message(3, EntryOp("CN=AWS SSO 1 Alpha,OU=Groups,DC=keldor,DC=example", {{"CN", {"AWS SSO 1 Alpha"}}}))),
      Send(Message(3, EntryOp("CN=AWS SSO 1 Beta,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 1 Beta", "Another Name"}}}))),
      Send(Message(3, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-a"});
  server.Finish();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\n"
            "All AWS SSO accounts. \n"
            "Account, Role: 1 Beta\n"
            "Account, Role: 1 Zeta\n"
            "CN=AWS SSO 1 Alpha,OU=Groups,DC=keldor,DC=example\n"
            "\n");
}

TEST(ScriptedAccounts, OnlyMemberValuesUnderTheExactNameMatch) {
  const std::string noCn = "CN=AWS SSO 2 Ops,OU=Groups,DC=keldor,DC=example";
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp(kJane, {{"distinguishedName", {kJane}}}))),
      Send(Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp("CN=AWS SSO 2 Admin,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 2 Admin"}}, {"member;range=0-1499", {kJane}}}))),
      Send(Message(4, EntryOp("CN=AWS SSO 2 Dev,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 2 Dev"}}, {"Member", {kJane}}}))),
      // Listed twice: one line per match.
      Send(Message(4, EntryOp(noCn, {{"member", {kJane, "CN=Other,DC=keldor,DC=example", kJane}}}))),
      Send(Message(4, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-e", "jane.doe@keldor.example", "-a"});
  server.Finish();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\nAWS SSO accounts under this user: \n" + noCn + "\n" + noCn + "\n\n");
}

TEST(ScriptedAccounts, AllGroupsReadOnlyTheExactMemberOfName) {
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp(kJane, {{"distinguishedName", {kJane}}}))),
      Send(Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp(kJane, {{"cn", {"Doe, Jane"}},
                                      {"memberof", {"CN=Ignored,OU=Groups,DC=keldor,DC=example"}},
                                      {"memberOf", {"CN=A\\,B\\\\,OU=Groups,DC=keldor,DC=example",
                                                    "OU=Groups,DC=keldor,DC=example"}}}))),
      Send(Message(4, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-e", "jane.doe@keldor.example"});
  server.Finish();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\n"
            "All accounts under this user: \n"
            "Account, Role: A\\,B\\\\\n"
            "OU=Groups\n"
            "\n");
}

}  // namespace
}  // namespace ldap_testing
