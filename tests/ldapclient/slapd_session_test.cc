// The directory client against a real slapd, through the binary: StartTLS
// with a verified certificate, the bind, and searches that page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "fixtures/slapd/slapd_directory.h"

namespace {

using testing_support::BulkDirectory;
using testing_support::ProcessResult;
using testing_support::SampleDirectory;

// A password the server rejects must end the run with the server's own result code 49, and
// standard output holds only a newline.
TEST(SlapdSession, WrongPasswordIsRefusedByTheServer) {
  ProcessResult result = SampleDirectory().Run({"accounts", "-a"}, {{"LDAPPASS", "not-the-password"}});
  EXPECT_EQ(result.out, "\n");
  testing_support::ExpectFatal(result, "LDAP Result Code 49 \"Invalid Credentials\": ");
}

TEST(SlapdSession, UntrustedCertificateStopsBeforeTheBind) {
  const auto& directory = SampleDirectory();
  // The log size before the run, so that only lines written by this run are searched afterwards.
  size_t from = testing_support::LogSize(directory);
  ProcessResult result = directory.Run(
      {"accounts", "-a"},
      {{"SSL_CERT_FILE", directory.dir + "/tls/other-ca.pem"}, {"LDAPUSER", testing_support::WatchedDn(2)}});
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.status, 1);
  const std::string text = testing_support::WithoutTimeStamp(result.err).value_or("no time stamp: " + result.err);
  EXPECT_TRUE(text.starts_with("LDAP Result Code 200 \"Network Error\": TLS handshake failed (")) << text;
  EXPECT_TRUE(text.ends_with(")\n")) << text;

  // The server saw StartTLS but never a bind: the password did not travel.
  std::ifstream log(directory.Get("SLAPD_LOG"));
  // Seeking to the earlier size skips every entry left by previous runs.
  log.seekg(static_cast<std::streamoff>(from));
  std::string after((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The watched user's RDN never appears after the run, so no bind carried it.
  EXPECT_EQ(after.find(testing_support::WatchedRdn(2)), std::string::npos);
  EXPECT_NE(after.find("STARTTLS"), std::string::npos);
}

TEST(SlapdSession, ConnectsByNameAndByAddressLiteral) {
  const auto& directory = SampleDirectory();
  const std::string port = directory.Get("SLAPD_PORT");
  // The same listing is expected whether the host is given as a name or as an IPv4 literal.
  for (const std::string& server : {"localhost:" + port, "127.0.0.1:" + port}) {
    ProcessResult result = directory.Run({"accounts", "-e", "jane.doe@keldor.example", "-a"}, {{"LDAPSERV", server}});
    EXPECT_EQ(result.out, "\nAWS SSO accounts under this user: \nAccount, Role: 123456789012 Admin\n\n") << server;
    EXPECT_EQ(result.err, "") << server;
  }
}

// Every form of ldapserv reaches the same directory: StartTLS on the plain
// port, and on the ldaps port TLS from the first byte, where the bind is the
// server's first operation. No form binds before verified TLS.
TEST(SlapdSession, EveryServerFormReachesTheDirectory) {
  const auto& directory = SampleDirectory();
  const std::string port = directory.Get("SLAPD_PORT");
  const std::string tlsPort = directory.Get("SLAPD_LDAPS_PORT");
  // Scheme case and a trailing slash make no difference; the ldaps forms go to the separate TLS
  // port.
  std::vector<std::string> servers = {"ldap://localhost:" + port, "LDAP://127.0.0.1:" + port + "/",
                                      "ldaps://localhost:" + tlsPort, "ldaps://127.0.0.1:" + tlsPort + "/"};
  // The fixture listens on ::1 too when the machine has it (as `start` tells).
  std::ifstream interfaces("/proc/net/if_inet6");
  std::string interfacesText((std::istreambuf_iterator<char>(interfaces)), std::istreambuf_iterator<char>());
  // On Linux this file lists each interface address as 32 hex digits at the start of a line.
  // Prepending a newline lets the first line match as well.
  if (("\n" + interfacesText).find("\n00000000000000000000000000000001 ") != std::string::npos) {
    servers.insert(servers.end(), {"[::1]:" + port, "ldap://[::1]:" + port, "ldaps://[::1]:" + tlsPort});
  }
  const std::string watched = testing_support::WatchedDn(5);
  for (const std::string& server : servers) {
    size_t from = testing_support::LogSize(directory);
    ProcessResult result = directory.Run({"accounts", "-e", "jane.doe@keldor.example", "-a"},
                                         {{"LDAPSERV", server}, {"LDAPUSER", watched}});
    EXPECT_EQ(result.out, "\nAWS SSO accounts under this user: \nAccount, Role: 123456789012 Admin\n\n") << server;
    EXPECT_EQ(result.err, "") << server;
    // The watched DN must be bound on exactly one connection, whose operations show the order the
    // server saw.
    auto connections = testing_support::ConnectionsBoundAs(directory, from, testing_support::WatchedRdn(5));
    ASSERT_EQ(connections.size(), 1u) << server;
    std::vector<std::string> operations = {"op=0 STARTTLS", "op=1 BIND", "op=2 SRCH", "op=3 SRCH"};
    // Over ldaps there is no StartTLS, so the bind is op=0 and every later number drops by one.
    if (server.starts_with("ldaps")) operations = {"op=0 BIND", "op=1 SRCH", "op=2 SRCH"};
    EXPECT_EQ(connections[0].operations, operations) << server;
  }

  // Each port asked for in the other's way, and an untrusted CA over ldaps.
  struct Refusal {
    std::string server;
    std::map<std::string, std::optional<std::string>> overrides;
    std::string text;
  };
  const Refusal refusals[] = {
      {"ldaps://localhost:" + port, {},
       "LDAP Result Code 200 \"Network Error\": TLS handshake failed (the server closed the connection); if the port "
       "takes StartTLS, use ldap://localhost:" + port + "\n"},
      {"localhost:" + tlsPort, {}, "unable to read LDAP response packet: unexpected EOF\n"},
      {"ldaps://localhost:" + tlsPort, {{"SSL_CERT_FILE", directory.dir + "/tls/other-ca.pem"}},
       "LDAP Result Code 200 \"Network Error\": TLS handshake failed (certificate verify failed: self-signed "
       "certificate in certificate chain)\n"},
  };
  for (const Refusal& refusal : refusals) {
    size_t from = testing_support::LogSize(directory);
    // Copied because the table is const, and each run adds LDAPSERV and LDAPUSER.
    auto overrides = refusal.overrides;
    overrides["LDAPSERV"] = refusal.server;
    overrides["LDAPUSER"] = watched;
    ProcessResult result = directory.Run({"accounts", "-a"}, overrides);
    EXPECT_EQ(result.out, "\n") << refusal.server;
    EXPECT_EQ(result.status, 1) << refusal.server;
    EXPECT_EQ(testing_support::WithoutTimeStamp(result.err), refusal.text) << refusal.server;
    std::ifstream log(directory.Get("SLAPD_LOG"));
    log.seekg(static_cast<std::streamoff>(from));
    std::string after((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Whatever the failure, the watched RDN must not reach the server log, which shows that no
    // bind was made.
    EXPECT_EQ(after.find(testing_support::WatchedRdn(5)), std::string::npos) << refusal.server << ": a bind was made";
  }
}

// More groups than three pages hold: every one printed once, in name order,
// and the server saw one search request per page.
TEST(SlapdSession, LargeSearchPagesThroughEveryGroup) {
  const auto& directory = BulkDirectory();
  std::vector<std::string> aws, divvy;
  for (const auto& entry : testing_support::ReadLdif(directory.dir + "/bulk.ldif")) {
    for (const auto& [name, value] : entry) {
      if (name != "cn") continue;
      // substr drops the 8-character "AWS SSO " and the 14-character "WW DivvyCloud " prefixes to
      // match the printed lines.
      if (value.starts_with("AWS SSO ")) aws.push_back("Account, Role: " + value.substr(8));
      if (value.starts_with("WW DivvyCloud ")) divvy.push_back("Account, Role: " + value.substr(14));
    }
  }
  // More than 1000 groups means at least three pages of 500.
  ASSERT_GT(aws.size(), 1000u);
  std::sort(aws.begin(), aws.end());
  std::sort(divvy.begin(), divvy.end());
  std::string expected = "\nAll AWS SSO accounts. \n";
  for (const auto& line : aws) expected += line + "\n";
  expected += "All WW DivvyCloud accounts. \n";
  for (const auto& line : divvy) expected += line + "\n";
  expected += "\n";

  size_t from = testing_support::LogSize(directory);
  ProcessResult result = directory.Run({"accounts", "-a", "-d"}, {{"LDAPUSER", testing_support::WatchedDn(3)}});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected);

  auto connections = testing_support::ConnectionsBoundAs(directory, from, testing_support::WatchedRdn(3));
  // The first connection makes one search per page; the second makes a single search.
  ASSERT_EQ(connections.size(), 2u);
  // Ceiling division by the page size: 1201 groups give (1201 + 499) / 500 = 3 searches, numbered
  // from op=2 after StartTLS and the bind.
  const size_t pages = (aws.size() + 499) / 500;
  std::vector<std::string> operations = {"op=0 STARTTLS", "op=1 BIND"};
  for (size_t page = 0; page < pages; ++page) operations.push_back("op=" + std::to_string(2 + page) + " SRCH");
  EXPECT_EQ(connections[0].operations, operations);
  EXPECT_EQ(connections[1].operations, (std::vector<std::string>{"op=0 STARTTLS", "op=1 BIND", "op=2 SRCH"}));
}

}  // namespace
