// The directory layer under the real binary: `tessarow accounts -a` with the
// settings in the environment, against the scripted server.
#include <gtest/gtest.h>

#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

// Trusts only the local CA, with an empty certificate directory, and runs in an empty temporary
// directory, so the environment supplies all settings.
ProcessResult RunAccounts(const std::string& server, const TempDir& cwd) {
  ProcessOptions options;
  options.cwd = cwd.path();
  options.env["LDAPUSER"] = "jane@keldor.example";
  options.env["LDAPPASS"] = "s3cret";
  options.env["LDAPSERV"] = server;
  options.env["SSL_CERT_FILE"] = LocalCa().ca;
  options.env["SSL_CERT_DIR"] = LocalCa().emptyDir;
  return testing_support::RunTessarow({"accounts", "-a"}, options);
}

TEST(ReportProcess, GroupSearchGoesOutAsMessageThreeAfterStartTlsAndBind) {
  std::vector<std::string> script = SecureAndBind();
  // The search is due as message 3, after StartTLS and the bind used IDs 1 and 2; a done result
  // with code 0 ends it.
  script.insert(script.end(), {"read", Send(Message(3, DoneResult(0)))});
  ScriptedServer server(script);
  TempDir cwd;
  ProcessResult run = RunAccounts("localhost:" + server.port(), cwd);
  Record record = server.Finish();

  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(record.requests.size(), 3u) << record.raw;
  EXPECT_EQ(record.requests[0], HexOf(kStartTlsRequest));
  EXPECT_EQ(record.requests[1], HexOf(kBindRequest));
  EXPECT_EQ(record.requests[2],
            HexOf("30 81 87 02 01 03 63 5C 04 14 'DC=keldor,DC=example' 0A 01 02 0A 01 00 02 01 00 02 01 00 01 01 00"
                  " A0 27 A3 14 04 0B 'objectClass' 04 05 'group' A4 0F 04 02 'cn' 30 09 80 07 'AWS SSO'"
                  " 30 0C 04 02 'cn' 04 06 'member'"
                  " A0 24 30 22 04 16 '1.2.840.113556.1.4.319' 04 08 30 06 02 02 01 F4 04 00"));
  // Nothing follows the search, since the done result carries no paged-results control asking for
  // another page.
  EXPECT_EQ(record.trailing, "");
}

TEST(ReportProcess, RefusedBindEndsTheProcessWithTheServersCode) {
  // Same opening as SecureAndBind, but the bind is answered with code 49 and a diagnostic.
  ScriptedServer server({"read", Send(Message(1, ExtendedResult(0))), "tls", "read",
                         Send(Message(2, BindResult(49, "80090308: LdapErr: DSID-0C09044E")))});
  TempDir cwd;
  ProcessResult run = RunAccounts(server.address(), cwd);
  Record record = server.Finish();

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(LoggedTexts(run.err),
            std::vector<std::string>{"LDAP Result Code 49 \"Invalid Credentials\": 80090308: LdapErr: DSID-0C09044E"});
  // Only StartTLS and the bind arrive: no search follows a refused bind.
  EXPECT_EQ(record.requests.size(), 2u);
}

}  // namespace
}  // namespace ldap_testing
