// The membership report against answers no slapd gives: a group without a
// lower-case cn, member values under an attribute name with options, and a
// member look-up that answers more than a name and an address. The scripted
// server (tests/fixtures/scripted_ldap) sends exact bytes.
#include <gtest/gtest.h>

#ifndef LDAP_TEST_DRIVER
#define LDAP_TEST_DRIVER ""  // the ldap tests' driver program is not used here
#endif
#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

TEST(ScriptedMembers, GroupsWithoutCnOrPlainMemberValues) {
  const std::string noCn = "CN=AWS SSO 1 Admin,OU=Groups,DC=keldor,DC=example";
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {
      "read",
      Send(Message(3, EntryOp(noCn, {{"CN", {"AWS SSO 1 Admin"}}, {"member", {"CN=x,DC=keldor,DC=example",
                                                                               "CN=y,DC=keldor,DC=example"}}}))),
      Send(Message(3, EntryOp("CN=AWS SSO 1 Ops,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 1 Ops"}}, {"member;range=0-1499", {"CN=z,DC=keldor,DC=example"}}}))),
      Send(Message(3, DoneResult(0))),
      // Ops comes first (by name) and has no plain member value: no look-up.
      "read",
      Send(Message(4, EntryOp("CN=x,DC=keldor,DC=example", {{"cn", {"Doe, Jane"}}, {"mail", {"jane@k.example"}}}))),
      Send(Message(4, DoneResult(0))),
      "read",
      Send(Message(5, EntryOp("CN=y,DC=keldor,DC=example",
                              {{"cn", {"Roe,Rick"}}, {"mail", {"r@k.example"}}, {"sn", {"Roe"}}}))),
      Send(Message(5, DoneResult(0))),
  });
  ScriptedServer server(script);
  TempDir cwd;
  ProcessOptions options;
  options.cwd = cwd.path();
  options.env["LDAPUSER"] = "jane@keldor.example";
  options.env["LDAPPASS"] = "s3cret";
  options.env["LDAPSERV"] = server.address();
  options.env["SSL_CERT_FILE"] = LocalCa().ca;
  options.env["SSL_CERT_DIR"] = LocalCa().emptyDir;
  ProcessResult run = testing_support::RunTessarow({"members", "-a", "1", "-e"}, options);
  Record record = server.Finish();

  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\n"
            "Ops: \n"
            "\n" +
                noCn + ": \n"
                       " Jane Doe: jane@k.example\n"
                       "Rick Roe: No email\n"  // three values: no address shown
                       "\n"
                       "\n");
  EXPECT_EQ(record.requests.size(), 5u) << record.raw;
}

}  // namespace
}  // namespace ldap_testing
