// Which certificates the TLS handshake trusts: a CA bundle (SSL_CERT_FILE)
// holding the CA among many others, a hashed directory (SSL_CERT_DIR), trust
// settings that reject a CA, several CAs with one subject, a chain through an
// intermediate that the server sends, and OpenSSL's default locations when
// neither variable is set.
#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "ldap/scripted_server.h"
#include "support/overlay_mount.h"

namespace ldap_testing {
namespace {

const std::string kVerifyFailed =
    "LDAP Result Code 200 \"Network Error\": TLS handshake failed (certificate verify failed: ";

std::string FileOf(const std::string& name) { return LocalCa().dir + "/" + name; }

// The files' contents one after the other.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += testing_support::ReadFile(FileOf(name));
  return text;
}

// A directory under `parent` holding `names`, with the hash links by which
// OpenSSL finds a certificate by its subject.
std::string HashedDir(const TempDir& parent, const std::string& dirName, const std::vector<std::string>& names) {
  std::string dir = parent.path() + "/" + dirName;
  mkdir(dir.c_str(), 0700);
  for (const std::string& name : names) parent.WriteFile(dirName + "/" + name, Joined({name}));
  ProcessResult rehash = testing_support::RunProcess({"openssl", "rehash", dir});
  EXPECT_EQ(rehash.status, 0) << rehash.err;
  return dir;
}

// Connects to a server that shows `serverCert` (signed for localhost) and
// says how the handshake ended: "" when the bind went through, else the
// fatal line's text.
std::string Connect(const std::string& serverCert, const std::optional<std::string>& file,
                    const std::optional<std::string>& dir) {
  TlsFiles tls = LocalCa();
  tls.serverCert = FileOf(serverCert);
  ScriptedServer server(SecureAndBind(), tls);
  ProcessOptions options;
  options.env["SSL_CERT_FILE"] = file;
  options.env["SSL_CERT_DIR"] = dir;
  ProcessResult run =
      testing_support::RunProcess({LDAP_TEST_DRIVER, "localhost:" + server.port(), "jane@keldor.example", "s3cret"},
                                  options);
  Record record = server.Finish();
  bool verified = run.status == 0 && run.out == "connected\n" && record.requests.size() == 2;
  if (verified) return "";
  EXPECT_EQ(record.requests, std::vector<std::string>{HexOf(kStartTlsRequest)}) << "no bind after a failed handshake";
  std::optional<std::string> text = testing_support::WithoutTimeStamp(run.err);
  return run.status == 1 && text ? *text : "status " + std::to_string(run.status) + ": " + run.err;
}

struct Case {
  std::string name;
  std::vector<std::string> bundle;     // SSL_CERT_FILE is these files joined
  std::vector<std::string> directory;  // SSL_CERT_DIR holds these, hashed
  std::string serverCert;
  std::string outcome;  // "" connected, else the end of the fatal line
};

const Case kCases[] = {
    {"the CA among many in the bundle", {"fillers.pem", "ca.pem", "other-ca.pem"}, {}, "server.pem", ""},
    {"many in the bundle, not the CA", {"fillers.pem", "other-ca.pem"}, {}, "server.pem",
     kVerifyFailed + "unable to get local issuer certificate)\n"},
    {"the CA rejected for server authentication", {"fillers.pem", "rejected-ca.pem", "other-ca.pem"}, {},
     "server.pem", kVerifyFailed + "certificate rejected)\n"},
    {"the CA after another with its subject", {"fillers.pem", "reissued-ca.pem", "ca.pem"}, {}, "server.pem", ""},
    {"the CA before another with its subject", {"ca.pem", "reissued-ca.pem", "fillers.pem"}, {}, "server.pem", ""},
    {"the same CA twice, first as rejected", {"rejected-ca.pem", "ca.pem", "fillers.pem"}, {}, "server.pem",
     kVerifyFailed + "certificate rejected)\n"},
    {"the same CA twice, first as trusted", {"ca.pem", "rejected-ca.pem", "fillers.pem"}, {}, "server.pem", ""},
    {"an intermediate the server sends", {"fillers.pem", "ca.pem"}, {}, "chained-server.pem", ""},
    {"an expired certificate", {"fillers.pem", "ca.pem"}, {}, "expired.pem",
     kVerifyFailed + "certificate has expired)\n"},
    {"the CA in the hashed directory", {"other-ca.pem"}, {"other-ca.pem", "ca.pem"}, "server.pem", ""},
    {"the CA in the bundle, another with its subject in the directory", {"fillers.pem", "ca.pem"},
     {"reissued-ca.pem"}, "server.pem", ""},
    {"two with the CA's subject in the directory", {"other-ca.pem"}, {"reissued-ca.pem", "ca.pem"}, "server.pem",
     ""},
    {"the CA rejected in the hashed directory", {"other-ca.pem"}, {"rejected-ca.pem"}, "server.pem",
     kVerifyFailed + "certificate rejected)\n"},
    // The directory is asked only for a subject the bundle lacks; one of the
    // fillers has the CA's subject, in capitals, which names compare equal.
    {"a certificate in the bundle with the CA's subject hides the directory", {"fillers.pem"}, {"ca.pem"},
     "server.pem", kVerifyFailed + "unable to get local issuer certificate)\n"},
    {"neither holds the CA", {"fillers.pem"}, {"other-ca.pem", "reissued-ca.pem"}, "server.pem",
     kVerifyFailed + "unable to get local issuer certificate)\n"},
};

TEST(TrustStore, BundleAndHashedDirectoryFromTheEnvironment) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir trust;
    std::string bundle = trust.WriteFile("bundle.pem", Joined(c.bundle));
    std::string dir = HashedDir(trust, "hashed", c.directory);
    EXPECT_EQ(Connect(c.serverCert, bundle, dir), c.outcome);
  }
}

// With neither variable set, the bundle and the hashed directory are the
// ones compiled into OpenSSL. They are laid over the machine's in a mount
// namespace of this test's own, which needs root.
TEST(TrustStore, NeitherVariableSetMeansTheLibraryDefaults) {
  std::string defaultFile = X509_get_default_cert_file();
  std::string defaultDir = X509_get_default_cert_dir();
  std::string parent = defaultFile.substr(0, defaultFile.rfind('/'));
  if (defaultDir.rfind(parent + "/", 0) != 0 || defaultDir.find('/', parent.size() + 1) != std::string::npos) {
    GTEST_SKIP() << "the default file and directory are not side by side: " << defaultFile << ", " << defaultDir;
  }
  const Case cases[] = {
      {"the CA among many in the default bundle", {"fillers.pem", "ca.pem"}, {}, "server.pem", ""},
      {"the CA in the default hashed directory", {"other-ca.pem"}, {"ca.pem"}, "server.pem", ""},
      {"the CA rejected in the default bundle", {"fillers.pem", "rejected-ca.pem"}, {}, "server.pem",
       kVerifyFailed + "certificate rejected)\n"},
      {"neither holds the CA", {"fillers.pem"}, {"other-ca.pem"}, "server.pem",
       kVerifyFailed + "unable to get local issuer certificate)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir lower;
    lower.WriteFile(defaultFile.substr(parent.size() + 1), Joined(c.bundle));
    HashedDir(lower, defaultDir.substr(parent.size() + 1), c.directory);
    testing_support::OverlayMount defaults(lower.path(), parent);
    if (defaults.failure()) GTEST_SKIP() << *defaults.failure();
    EXPECT_EQ(Connect(c.serverCert, std::nullopt, std::nullopt), c.outcome);
  }
}

}  // namespace
}  // namespace ldap_testing
