// The password of the settings never shows: not on standard output or
// error, not in the completion trace file, not in a core file, and not on
// the wire before a verified TLS handshake. Every way the settings and the
// directory session can fail is run with a password that is easy to spot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ldap/hostile_process.h"
#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

using hostile_testing::ChildResult;
using hostile_testing::TessarowChild;
using Env = std::map<std::string, std::optional<std::string>>;

const std::string kSecret = "Pw-7c1d9e-SECRET";
// Any part of the password that shows is a leak, quoted or escaped as it may be.
const std::string kSecretCore = "7c1d9e";

void ExpectNoSecret(const std::string& text, const std::string& where) {
  EXPECT_EQ(text.find(kSecretCore), std::string::npos) << where << ": " << text.substr(0, 2000);
}

void ExpectNoSecretIn(const ChildResult& run) {
  ExpectNoSecret(run.out, "standard output");
  ExpectNoSecret(run.err, "standard error");
}

ChildResult RunTessarow(const std::vector<std::string>& args, const Env& env, const std::string& cwd) {
  TessarowChild child(args, env, cwd);
  return child.Wait();
}

Env TrustLocalCa(Env env) {
  env["SSL_CERT_FILE"] = LocalCa().ca;
  env["SSL_CERT_DIR"] = LocalCa().emptyDir;
  return env;
}

// Settings files that fail to read, or read without giving a password, with
// the password in odd places. Reading fails without a word.
TEST(SecretSettings, UnreadableFilesOfEveryFormatShowNothingOfThem) {
  struct Case {
    const char* name;
    std::string content;
  };
  const std::string p = kSecret;
  const Case cases[] = {
      {"bad.json", "{\"ldapuser\": \"u\", \"ldappass\": \"" + p + "\", \"ldapserv\": }"},
      {"key.json", "{\"" + p + "\"}"},
      {"list.json", "[\"" + p + "\"]"},
      {"open.toml", "ldappass = \"" + p + "\n"},
      {"table.toml", "[" + p + "\nldappass = 1\n"},
      {"quote.yaml", "ldapuser: u\nldappass: \"" + p + "\n"},
      {"flow.yml", "ldappass: [" + p + "\n"},
      {"indent.yaml", "ldappass: " + p + "\n  - " + p + "\n"},
      {"list.yaml", "- " + p + "\n"},
      {"mapping.yaml", "ldapuser: u\nldappass: {" + p + ": " + p + "}\nldapserv: 127.0.0.1:1\n"},
      {"escape.properties", "ldappass=" + p + "\\u00zz\n"},
      {"open.hcl", "ldappass = \"" + p + "\n"},
      {"bare.hcl", "ldappass = " + p + " {\n"},
      {"open.env", "LDAPPASS=\"" + p + "\n"},
      {"name.dotenv", p + " = = \"\n"},
      {"section.ini", "[" + p + "\nldappass = " + p + "\n"},
      {"capitals.YAML", "ldapuser: u\nldappass: " + p + "\nldapserv: 127.0.0.1:1\n"},
      {"noextension", "ldapuser: u\nldappass: " + p + "\nldapserv: 127.0.0.1:1\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.WriteFile(c.name, c.content);
    ChildResult run = RunTessarow({"accounts", "-a", "--config", path}, {}, dir.path());
    EXPECT_EQ(run.signal, 0);
    ExpectNoSecretIn(run);
  }
}

// The directory fails in every way it can while the password is held; the
// password reaches the server only inside a verified TLS session.
TEST(SecretDirectory, FailuresNeverShowThePasswordNorSendItUnprotected) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    bool bindSent;                   // a bind went out, inside TLS
    const TlsFiles* serverTls;       // nullptr: LocalCa()
    std::string serverCert;          // empty: serverTls's own
    std::string trustedCa;           // empty: serverTls's CA
  };
  const std::string secured = Send(Message(1, ExtendedResult(0)));
  const Case cases[] = {
      {"StartTLS refused", {"read", Send(Message(1, ExtendedResult(52, "no TLS here")))}, false, nullptr, "", ""},
      {"garbage in place of the handshake", {"read", secured + "6761726261676500"}, false, nullptr, "", ""},
      {"untrusted certificate", {"read", secured, "tls"}, false, nullptr, "", LocalCa().otherCa},
      {"certificate for another host", {"read", secured, "tls"}, false, &OtherHostCa(), "", ""},
      {"expired certificate", {"read", secured, "tls"}, false, nullptr, LocalCa().expiredCert, ""},
      {"bind refused", {"read", secured, "tls", "read", Send(Message(2, BindResult(49, "80090308: LdapErr")))}, true,
       nullptr, "", ""},
      {"connection dropped at the bind", {"read", secured, "tls", "read", "close"}, true, nullptr, "", ""},
      {"garbage for the bind answer", {"read", secured, "tls", "read", Send(test_bytes::Bytes("30 FF 02 01 02"))},
       true, nullptr, "", ""},
  };
  // The password from the environment, then from a settings file.
  for (bool fromFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fromFile ? ", password from the settings file" : ", from LDAPPASS"));
      TlsFiles serverTls = c.serverTls != nullptr ? *c.serverTls : LocalCa();
      if (!c.serverCert.empty()) serverTls.serverCert = c.serverCert;
      ScriptedServer server(c.script, serverTls);
      TempDir cwd;
      Env env = {{"SSL_CERT_FILE", c.trustedCa.empty() ? serverTls.ca : c.trustedCa},
                 {"SSL_CERT_DIR", serverTls.emptyDir},
                 {"LDAPUSER", "jane@keldor.example"},
                 {"LDAPSERV", "localhost:" + server.port()}};
      if (fromFile) {
        cwd.WriteFile("config.yaml", "ldappass: \"" + kSecret + "\"\n");
      } else {
        env["LDAPPASS"] = kSecret;
      }
      ChildResult run = RunTessarow({"accounts", "-a"}, env, cwd.path());
      Record record = server.Finish();

      EXPECT_EQ(run.status, 1) << run.err;
      ExpectNoSecretIn(run);
      std::string secretOnTheWire = Send(kSecret).substr(5);
      if (c.bindSent) {
        ASSERT_EQ(record.requests.size(), 2u) << record.raw;
        EXPECT_NE(record.requests[1].find(test_bytes::Hex(kSecret)), std::string::npos) << "the bind, read inside TLS";
      } else {
        EXPECT_EQ(record.requests, std::vector<std::string>{HexOf(kStartTlsRequest)});
        EXPECT_EQ(record.raw.find(secretOnTheWire), std::string::npos) << record.raw;
      }
    }
  }
}

// While it waits on a server that does not answer, the process holding the
// password can leave no core file.
TEST(SecretDirectory, NoCoreFileWhileThePasswordIsHeld) {
  hostile_testing::CoreDumpsAllowed allowed;
  if (!allowed.possible) GTEST_SKIP() << "core files are off for every process here, so nothing can be shown";
  TempDir dir;
  std::string asked = dir.path() + "/asked";
  ScriptedServer server({"read", "touch " + asked});
  TessarowChild child({"accounts", "-a"},
                      TrustLocalCa({{"LDAPUSER", "jane@keldor.example"},
                                    {"LDAPPASS", kSecret},
                                    {"LDAPSERV", "localhost:" + server.port()}}),
                      dir.path());
  ASSERT_TRUE(hostile_testing::WaitForFile(asked)) << "the StartTLS request never came";
  EXPECT_EQ(hostile_testing::CoreDumpsOff(child.pid()), std::optional<bool>(true));
  if (getuid() != 0) {
    // A process that is not dumpable has its /proc files owned by root.
    struct stat info {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(child.pid()) + "/status").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "the process can still be dumped";
  }
  ChildResult run = child.Kill();
  server.Finish();
  ExpectNoSecretIn(run);
}

// Completion requests while the settings hold the password: the trace file
// that BASH_COMP_DEBUG_FILE names gets nothing of it either.
TEST(SecretCompletion, TraceFileAndOutputsHoldNoPassword) {
  TempDir dir;
  dir.WriteFile("config.yaml", "ldapuser: u\nldappass: \"" + kSecret + "\"\nldapserv: 127.0.0.1:1\n");
  std::string other = dir.WriteFile("other.json", "{\"ldappass\": \"" + kSecret + "\", }");
  std::string trace = dir.path() + "/trace";
  const std::vector<std::vector<std::string>> requests = {
      {"__complete", ""},
      {"__complete", "accounts", "-"},
      {"__complete", "accounts", "--email", ""},
      {"__complete", "members", "--aws", ""},
      {"__complete", "--config", other, "configure", ""},
      {"__completeNoDesc", "--config", "", "accounts", "--"},
      {"__complete", "accounts", "--bogus", ""},
  };
  for (const std::vector<std::string>& request : requests) {
    SCOPED_TRACE(request[1]);
    ChildResult run = RunTessarow(request, {{"LDAPPASS", kSecret}, {"HOME", dir.path()}, {"BASH_COMP_DEBUG_FILE", trace}},
                          dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectNoSecretIn(run);
  }
  ExpectNoSecret(testing_support::ReadFile(trace), "the completion trace file");
}

}  // namespace
}  // namespace ldap_testing
