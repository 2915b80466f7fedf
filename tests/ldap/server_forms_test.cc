// What `ldapserv` may say and what a user is told about the server, through
// the real binary: addresses refused before any name is looked up, the
// ldaps form, the time limit of each wait (`ldaptimeout`), servers that speak
// something other than LDAP, and trust files that cannot be read.
#include <gtest/gtest.h>

#include <map>

#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kForms =
    ": expected host:port, [IPv6]:port, ldap://host[:port] or ldaps://host[:port], with a port from 1 to 65535";
const std::string kNetworkError = "LDAP Result Code 200 \"Network Error\": ";

// `tessarow ARGS` with the settings in the environment (and `extra` over
// them), trusting the scripted server's CA only, in an empty directory
// that may hold `settingsFile` as config.yaml.
ProcessResult RunTessarow(const std::vector<std::string>& args, const std::string& server,
                          const std::map<std::string, std::string>& extra = {}, const std::string& settingsFile = "") {
  TempDir cwd;
  if (!settingsFile.empty()) cwd.WriteFile("config.yaml", settingsFile);
  ProcessOptions options;
  options.cwd = cwd.path();
  options.env["LDAPUSER"] = "jane@keldor.example";
  options.env["LDAPPASS"] = "s3cret";
  options.env["LDAPSERV"] = server;
  options.env["LDAPTIMEOUT"] = std::nullopt;
  options.env["SSL_CERT_FILE"] = LocalCa().ca;
  options.env["SSL_CERT_DIR"] = LocalCa().emptyDir;
  for (const auto& [name, value] : extra) options.env[name] = value;
  return testing_support::RunTessarow(args, options);
}

// Each refusal comes before any name is looked up: the hosts here are under
// .invalid, which no resolver knows, so a look-up would fail otherwise.
TEST(ServerForms, MalformedAddressesAreRefusedWithTheFormsExpected) {
  struct Case {
    std::string address;
    std::string problem;
  };
  const Case cases[] = {
      {"dc.keldor.invalid:99999", "port \"99999\" is out of range"},
      {"dc.keldor.invalid:65536", "port \"65536\" is out of range"},
      {"dc.keldor.invalid:0", "port \"0\" is out of range"},
      {"localhost:abc", "port \"abc\" is not a number"},
      {"dc.keldor.invalid:ldap", "port \"ldap\" is not a number"},
      {"[::1]:-389", "port \"-389\" is not a number"},
      {" localhost:389", "white space"},
      {"dc.keldor.invalid:389 ", "white space"},
      {"dc.keldor\t.invalid:389", "white space"},
      {"dc.keldor.invalid:389\n", "white space"},
      {"ldap://dc.keldor.invalid:389/DC=keldor,DC=example", "a path or query after the host"},
      {"ldaps://dc.keldor.invalid?cn", "a path or query after the host"},
      {"ldaps://dc.keldor.invalid//", "a path or query after the host"},
      {"http://dc.keldor.invalid:389", "unknown scheme \"http\""},
      {"ldapi://%2Frun%2Fslapd", "unknown scheme \"ldapi\""},
      {"ldaps://", "no host"},
      {"ldaps://:636", "no host"},
      {"ldap://dc.keldor.invalid:", "no port after the colon"},
      {"ldaps://dc.keldor.invalid:70000", "port \"70000\" is out of range"},
      {"ldaps://dc.keldor.invalid:ldaps", "port \"ldaps\" is not a number"},
      {"ldap://::1:389", "too many colons (put an IPv6 address in [])"},
      {"ldaps://[::1", "missing ']'"},
      {"ldaps://[::1]636", "unexpected text after ']'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ProcessResult run = RunTessarow({"accounts", "-a"}, c.address);
    std::string quoted;
    for (char ch : c.address) {
      quoted += ch == '\n' ? std::string("\\n") : ch == '\t' ? std::string("\\t") : std::string(1, ch);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\n");
    EXPECT_EQ(LoggedTexts(run.err),
              Lines{kNetworkError + c.problem + " in server address \"" + quoted + "\"" + kForms});
  }
}

TEST(ServerForms, LdapsSpeaksTlsFromTheFirstByteAndBindsAsMessageOne) {
  // Verified TLS first, then the bind, without StartTLS.
  ScriptedServer server({"tls", "read", Send(Message(1, BindResult(0))), "read", Send(Message(2, DoneResult(0)))});
  ProcessResult run = RunTessarow({"accounts", "-a"}, "ldaps://localhost:" + server.port() + "/");
  Record record = server.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\nAll AWS SSO accounts. \nNo groups found.\n\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(record.tlsError, "");
  ASSERT_EQ(record.requests.size(), 2u) << record.raw;
  EXPECT_EQ(record.requests[0], HexOf("30 25 02 01 01 60 20 02 01 03 04 13 'jane@keldor.example' 80 06 's3cret'"));
}

// No bind, so no password, unless the certificate verifies for the host.
TEST(ServerForms, LdapsRefusesAnUnverifiedServerBeforeTheBind) {
  struct Case {
    std::string name;
    const TlsFiles* serverTls;
    std::string host;
    std::string description;
  };
  const Case cases[] = {
      {"another host's certificate", &OtherHostCa(), "localhost", "certificate verify failed: hostname mismatch"},
      {"another address's certificate", &OtherHostCa(), "127.0.0.1", "certificate verify failed: IP address mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({"tls", "read", Send(Message(1, BindResult(0)))}, *c.serverTls);
    ProcessResult run = RunTessarow({"accounts", "-a"}, "ldaps://" + c.host + ":" + server.port(),
                                    {{"SSL_CERT_FILE", c.serverTls->ca}});
    Record record = server.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LoggedTexts(run.err), Lines{kNetworkError + "TLS handshake failed (" + c.description + ")"});
    EXPECT_EQ(record.requests, Lines{});
    EXPECT_EQ(record.trailing, "") << "bytes after the failed handshake: " << record.raw;
  }
}

// ldaps to a port that speaks plain LDAP: where the TLS answer is due, this
// one sends an LDAP notice of disconnection.
TEST(ServerForms, LdapsToAPlainLdapPortSaysWhatToWrite) {
  std::string notice = Message(
      0, Tlv(0x78, Tlv(0x0A, "\x02") + Octets("") + Octets("protocol error") + Tlv(0x8A, "1.3.6.1.4.1.1466.20036")));
  ScriptedServer server({Send(notice)});
  ProcessResult run = RunTessarow({"accounts", "-a"}, "ldaps://127.0.0.1:" + server.port());
  server.Finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(LoggedTexts(run.err), Lines{kNetworkError +
                                        "TLS handshake failed (the server answered in plain LDAP, not TLS); for "
                                        "StartTLS use ldap://127.0.0.1:" +
                                        server.port()});
}

// A listener that accepts and then says nothing, or stops answering at one
// step: with ldaptimeout 2 each wait ends after two seconds, with the step
// it was for. Without the setting the same server would hold the tool until
// it closed.
TEST(ServerForms, EachWaitEndsAfterLdaptimeout) {
  std::vector<std::string> opened = SecureAndBind();
  std::vector<std::string> searchUnanswered = opened;
  searchUnanswered.push_back("read");
  struct Case {
    std::string step;
    std::vector<std::string> script;
    std::vector<std::string> args;
    std::string scheme;
  };
  const Case cases[] = {
      {"StartTLS", {}, {"accounts", "-a"}, ""},
      {"StartTLS", {"read", Send(Message(1, ExtendedResult(0)))}, {"accounts", "-a"}, ""},
      {"the TLS handshake", {}, {"accounts", "-a"}, "ldaps://"},
      {"the bind", {"read", Send(Message(1, ExtendedResult(0))), "tls", "read"}, {"accounts", "-a"}, ""},
      {"the search", searchUnanswered, {"accounts", "-a"}, ""},
      {"the look-up", searchUnanswered, {"accounts", "-e", "jane@keldor.example", "-a"}, ""},
      {"the search", searchUnanswered, {"members", "-a", "123456789012"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step + " " + c.args[0]);
    ScriptedServer server(c.script);
    ProcessResult run = RunTessarow(c.args, c.scheme + "127.0.0.1:" + server.port(), {{"LDAPTIMEOUT", "2"}});
    server.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\n");
    EXPECT_EQ(LoggedTexts(run.err), Lines{kNetworkError + "no answer from 127.0.0.1:" + server.port() + " to " +
                                          c.step + " within 2 seconds"});
  }

  // From the settings file as well; one second is said as such.
  ScriptedServer silent({});
  ProcessResult run = RunTessarow({"accounts", "-a"}, "localhost:" + silent.port(), {}, "ldaptimeout: 1\n");
  silent.Finish();
  EXPECT_EQ(LoggedTexts(run.err.substr(run.err.find('\n') + 1)),
            Lines{kNetworkError + "no answer from localhost:" + silent.port() + " to StartTLS within 1 second"});
  EXPECT_EQ(run.err.rfind("Using config file: config.yaml\n", 0), 0u) << run.err;
}

// The member look-ups of a membership report, one at a time or several in
// flight, are named as look-ups.
TEST(ServerForms, MemberLookUpsThatGetNoAnswerAreNamed) {
  const std::string group =
      EntryOp("CN=AWS SSO 123456789012 Admin,OU=Groups,DC=keldor,DC=example",
              {{"cn", {"AWS SSO 123456789012 Admin"}}, {"member", {"CN=Doe\\, Jane,OU=Users,DC=keldor,DC=example"}}});
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {"read", Send(Message(3, group) + Message(3, DoneResult(0))), "read"});
  for (std::string window : {"1", "8"}) {
    SCOPED_TRACE("ldapwindow " + window);
    ScriptedServer server(script);
    ProcessResult run = RunTessarow({"members", "-a", "123456789012"}, "127.0.0.1:" + server.port(),
                                    {{"LDAPTIMEOUT", "2"}, {"LDAPWINDOW", window}});
    server.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\nAdmin: \n");
    EXPECT_EQ(LoggedTexts(run.err),
              Lines{kNetworkError + "no answer from 127.0.0.1:" + server.port() + " to the look-up within 2 seconds"});
  }
}

TEST(ServerForms, BadTimeoutsAreRefusedBeforeConnecting) {
  const std::string refusal =
      "Error: the setting ldaptimeout (LDAPTIMEOUT) must be a whole number of seconds from 1 to 86400\n";
  for (std::string value : {"0", "86401", "-5", "2s", "1.5", " 2", "2 ", "1e3", "99999999999999999999"}) {
    for (std::string command : {"accounts", "members"}) {
      SCOPED_TRACE(command + " with LDAPTIMEOUT [" + value + "]");
      // Nothing listens under .invalid: any attempt to connect would say so.
      ProcessResult run = RunTessarow({command, "-a", "123"}, "dc.keldor.invalid:389", {{"LDAPTIMEOUT", value}});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, refusal);
    }
  }
  ProcessResult run = RunTessarow({"accounts", "-a"}, "dc.keldor.invalid:389", {}, "ldaptimeout: 2.5\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Using config file: config.yaml\n" + refusal);
}

// Servers that answer, but not in LDAP: what they said, so the user can tell
// the wrong port from a broken server.
TEST(ServerForms, AServerThatSpeaksAnotherProtocolIsNamed) {
  struct Case {
    std::string name;
    std::vector<std::string> script;
    std::string scheme;
    std::string said;  // after "<address> does not answer as an LDAP server: "
  };
  const std::string sshGreeting = "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n";
  const std::string httpAnswer =
      "HTTP/1.1 400 Bad Request\r\nServer: nginx\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html>";
  const Case cases[] = {
      // SSH speaks first, before it has read a byte.
      {"ssh", {Send(sshGreeting), "read"}, "", "it sent \"SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\""},
      {"http", {"read", Send(httpAnswer), "close"}, "", "it sent \"HTTP/1.1 400 Bad Request\""},
      // A TLS alert (fatal, protocol version) in answer to the StartTLS bytes.
      {"tls",
       {"read", Send(test_bytes::Bytes("15 03 03 00 02 02 46")), "close"},
       "",
       "it speaks TLS from the first byte; use ldaps://127.0.0.1:PORT"},
      // Control characters go, and the line is cut at 60 bytes (within a
      // character: "é" is two bytes).
      {"long line",
       {Send("220 \x1b[1mmail.keldor.example\x1b[0m ESMTP ready; please say hello\xc3\xa9 there\r\n"), "read"},
       "",
       "it sent \"220 [1mmail.keldor.example[0m ESMTP ready; please say hello\""},
      {"bytes",
       {"read", Send(test_bytes::Bytes("00 FF 10 20 30 40 50 60 70 80")), "close"},
       "",
       "its first bytes are 00 FF 10 20 30 40 50 60"},
      // Inside TLS (ldaps to an HTTPS port), the same.
      {"https", {"tls", "read", Send(httpAnswer), "close"}, "ldaps://", "it sent \"HTTP/1.1 400 Bad Request\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    ProcessResult run = RunTessarow({"accounts", "-a"}, c.scheme + "127.0.0.1:" + server.port());
    Record record = server.Finish();
    std::string said = c.said;
    if (size_t port = said.find("PORT"); port != std::string::npos) said.replace(port, 4, server.port());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\n");
    EXPECT_EQ(LoggedTexts(run.err),
              Lines{kNetworkError + "127.0.0.1:" + server.port() + " does not answer as an LDAP server: " + said});
    EXPECT_LE(record.requests.size(), 1u) << "nothing after the first request: " << record.raw;
  }
}

// A trust file or directory named in the environment that cannot be used is
// named in the error of the certificate that then fails to verify.
TEST(ServerForms, UnusableTrustFilesAreNamed) {
  TempDir trust;
  const std::string notPem = trust.WriteFile("notes.txt", "not a certificate\n");
  const std::string noIssuer = "certificate verify failed: unable to get local issuer certificate; ";
  struct Case {
    std::map<std::string, std::string> env;
    std::string description;  // inside "TLS handshake failed (...)"
    const TlsFiles* serverTls = &LocalCa();
  };
  const Case cases[] = {
      {{{"SSL_CERT_FILE", "/nonexistent/ca.pem"}},
       noIssuer + "SSL_CERT_FILE /nonexistent/ca.pem: No such file or directory"},
      {{{"SSL_CERT_FILE", trust.path()}}, noIssuer + "SSL_CERT_FILE " + trust.path() + ": is a directory"},
      {{{"SSL_CERT_FILE", notPem}}, noIssuer + "SSL_CERT_FILE " + notPem + ": holds no certificate"},
      {{{"SSL_CERT_FILE", "/nonexistent/ca.pem"}, {"SSL_CERT_DIR", "/nonexistent/certs:" + notPem}},
       noIssuer +
           "SSL_CERT_FILE /nonexistent/ca.pem: No such file or directory; SSL_CERT_DIR /nonexistent/certs: "
           "No such file or directory; SSL_CERT_DIR " +
           notPem + ": not a directory"},
      // The chain verified; the name did not: the trust files are not the cause.
      {{{"SSL_CERT_FILE", OtherHostCa().ca}, {"SSL_CERT_DIR", "/nonexistent/certs"}},
       "certificate verify failed: hostname mismatch",
       &OtherHostCa()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ScriptedServer server({"read", Send(Message(1, ExtendedResult(0))), "tls"}, *c.serverTls);
    ProcessResult run = RunTessarow({"accounts", "-a"}, "localhost:" + server.port(), c.env);
    Record record = server.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LoggedTexts(run.err), Lines{kNetworkError + "TLS handshake failed (" + c.description + ")"});
    EXPECT_EQ(record.requests, Lines{HexOf(kStartTlsRequest)});
  }
}

}  // namespace
}  // namespace ldap_testing
