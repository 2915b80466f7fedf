// Test helpers around the scripted LDAP server (tests/fixtures/scripted_ldap):
// a throw-away CA, the server process itself (stopped by its PID whatever
// happens), hand-built responses, and the driver program.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ldapclient/test_bytes.h"
#include "support/process.h"

extern char** environ;

namespace ldap_testing {

using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::TempDir;

// Certificates made by make-test-ca in a directory of their own.
struct TlsFiles {
  std::string ca;          // the CA that signed the server certificate
  std::string otherCa;     // an unrelated CA
  std::string serverCert;
  std::string serverKey;
  std::string emptyDir;    // for SSL_CERT_DIR, so only `ca` or `otherCa` is trusted
  std::string expiredCert;  // the server's names and key, signed by `ca`, expired in 2020
  std::string dir;          // where make-test-ca wrote these and the rest of its files
};

// Key generation is slow and every test runs in a process of its own, so the
// certificates are made once per build tree and shared, under a lock, until
// they are a day old (they are valid for two).
inline TlsFiles MakeCa(const std::string& label, const std::vector<std::string>& names) {
  std::string dir = std::string(TESSAROW_BUILD_DIR) + "/tests/tls-" + label;
  std::string lockPath = std::string(TESSAROW_BUILD_DIR) + "/tests/tls-" + label + ".lock";
  int lock = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + lockPath);
  struct stat made {};
  bool fresh = stat((dir + "/other-ca.pem").c_str(), &made) == 0 && time(nullptr) - made.st_mtime < 24 * 3600 &&
               access((dir + "/fillers.pem").c_str(), R_OK) == 0;
  if (!fresh) {
    std::vector<std::string> argv = {"bash", std::string(TESSAROW_SOURCE_DIR) + "/tests/fixtures/tls/make-test-ca",
                                     dir};
    argv.insert(argv.end(), names.begin(), names.end());
    ProcessResult result = testing_support::RunProcess(argv);
    if (result.status != 0) {
      close(lock);
      throw std::runtime_error("make-test-ca failed: " + result.err);
    }
  }
  std::string empty = dir + "/empty";
  mkdir(empty.c_str(), 0700);
  close(lock);
  return TlsFiles{dir + "/ca.pem",        dir + "/other-ca.pem", dir + "/server.pem", dir + "/server-key.pem", empty,
                  dir + "/expired.pem", dir};
}

// For localhost, 127.0.0.1 and ::1.
inline const TlsFiles& LocalCa() {
  static const TlsFiles files = MakeCa("local", {});
  return files;
}

// A certificate that names only other.example.
inline const TlsFiles& OtherHostCa() {
  static const TlsFiles files = MakeCa("other-host", {"other.example"});
  return files;
}

// What the server saw.
struct Record {
  std::vector<std::string> requests;  // hex, as test_bytes::Hex writes it
  std::string tlsError;
  bool eof = false;                   // the client closed where a request was due
  std::string trailing;               // hex of what came after the script
  std::string raw;                    // the whole record, for failure messages
};

// One run of the scripted server, serving one connection.
class ScriptedServer {
 public:
  ScriptedServer(const std::vector<std::string>& script, const TlsFiles& tls = LocalCa(),
                 const std::string& host = "127.0.0.1") {
    std::string scriptText;
    for (const std::string& step : script) scriptText += step + "\n";
    std::string scriptPath = dir_.WriteFile("script", scriptText);
    recordPath_ = dir_.path() + "/record";

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {
        "python3",  std::string(TESSAROW_SOURCE_DIR) + "/tests/fixtures/scripted_ldap/scripted_ldap_server.py",
        scriptPath, recordPath_, "--host", host, "--cert", tls.serverCert, "--key", tls.serverKey};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      pid_ = -1;
      throw std::runtime_error("cannot start the scripted server");
    }

    // The first line is "PORT <n>".
    std::string line;
    char c;
    pollfd waiting{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&waiting, 1, 30000) > 0 && read(out[0], &c, 1) == 1) {
      line.push_back(c);
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("scripted server did not start: " + line);
    port_ = line.substr(5, line.size() - 6);
    address_ = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port_;
  }

  ~ScriptedServer() { Stop(); }

  const std::string& address() const { return address_; }
  const std::string& port() const { return port_; }

  // Waits for the server to end (it ends when the client closes), then reads
  // what it recorded.
  Record Finish() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (pid_ > 0) {
      int status;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        pid_ = -1;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        Stop();
        ADD_FAILURE() << "scripted server did not finish";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Record record;
    record.raw = testing_support::ReadFile(recordPath_);
    std::istringstream lines(record.raw);
    std::string line;
    while (std::getline(lines, line)) {
      std::string word = line.substr(0, line.find(' '));
      std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
      if (word == "request") record.requests.push_back(test_bytes::Hex(test_bytes::Bytes(rest)));
      if (word == "tls-error") record.tlsError = rest;
      if (word == "eof") record.eof = true;
      if (word == "trailing") record.trailing = test_bytes::Hex(test_bytes::Bytes(rest));
    }
    return record;
  }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  TempDir dir_;
  std::string recordPath_;
  std::string address_;
  std::string port_;
  pid_t pid_ = -1;
};

// ---- Responses, built by hand from their parts ----

inline std::string Tlv(uint8_t identifier, const std::string& contents) {
  std::string out(1, static_cast<char>(identifier));
  size_t n = contents.size();
  if (n < 0x80) {
    out.push_back(static_cast<char>(n));
  } else if (n < 0x100) {
    out += {'\x81', static_cast<char>(n)};
  } else if (n < 0x10000) {
    out += {'\x82', static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
  } else {
    out += {'\x83', static_cast<char>(n >> 16), static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
  }
  return out + contents;
}

inline std::string Octets(const std::string& text) { return Tlv(0x04, text); }

// An LDAPMessage with a one-octet message ID (below 128).
inline std::string Message(int id, const std::string& op, const std::string& controls = "") {
  return Tlv(0x30, Tlv(0x02, std::string(1, static_cast<char>(id))) + op + controls);
}

// An LDAPResult operation with a one-octet result code.
inline std::string Result(uint8_t identifier, int code, const std::string& diagnostic = "") {
  return Tlv(identifier, Tlv(0x0A, std::string(1, static_cast<char>(code))) + Octets("") + Octets(diagnostic));
}
inline std::string ExtendedResult(int code, const std::string& diagnostic = "") {
  return Result(0x78, code, diagnostic);
}
inline std::string BindResult(int code, const std::string& diagnostic = "") { return Result(0x61, code, diagnostic); }
inline std::string DoneResult(int code, const std::string& diagnostic = "") { return Result(0x65, code, diagnostic); }

struct Attribute {
  std::string name;
  std::vector<std::string> values;
};
inline std::string EntryOp(const std::string& dn, const std::vector<Attribute>& attributes) {
  std::string list;
  for (const Attribute& attribute : attributes) {
    std::string values;
    for (const std::string& value : attribute.values) values += Octets(value);
    list += Tlv(0x30, Octets(attribute.name) + Tlv(0x31, values));
  }
  return Tlv(0x64, Octets(dn) + Tlv(0x30, list));
}
inline std::string ReferenceOp(const std::string& url) { return Tlv(0x73, Octets(url)); }

// Response controls holding the paged-results control with `cookie`.
inline std::string PagedControls(const std::string& cookie) {
  std::string value = Tlv(0x30, Tlv(0x02, std::string(1, '\0')) + Octets(cookie));
  return Tlv(0xA0, Tlv(0x30, Octets("1.2.840.113556.1.4.319") + Octets(value)));
}

// A script step that sends these bytes.
inline std::string Send(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string step = "send ";
  for (char c : bytes) {
    step.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
    step.push_back(kDigits[static_cast<uint8_t>(c) & 0xF]);
  }
  return step;
}

// The opening every successful session goes through.
inline std::vector<std::string> SecureAndBind() {
  return {"read", Send(Message(1, ExtendedResult(0))), "tls", "read", Send(Message(2, BindResult(0)))};
}

// ---- The driver program ----

inline ProcessResult RunDriver(const std::string& address, const std::vector<std::string>& operations,
                               const TlsFiles& trust = LocalCa(), const std::string& trustedCa = "",
                               const std::string& user = "jane@keldor.example",
                               const std::string& password = "s3cret") {
  std::vector<std::string> argv = {LDAP_TEST_DRIVER, address, user, password};
  argv.insert(argv.end(), operations.begin(), operations.end());
  ProcessOptions options;
  options.env["SSL_CERT_FILE"] = trustedCa.empty() ? trust.ca : trustedCa;
  options.env["SSL_CERT_DIR"] = trust.emptyDir;
  options.timeoutSeconds = 60;
  return testing_support::RunProcess(argv, options);
}

// The texts of standard error's lines, each checked for its time stamp.
inline std::vector<std::string> LoggedTexts(const std::string& err) {
  static const std::regex stamp("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
  std::vector<std::string> texts;
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_search(line, match, stamp)) {
      texts.push_back(line.substr(match.length(0)));
    } else {
      ADD_FAILURE() << "line without a time stamp: " << line;
      texts.push_back(line);
    }
  }
  if (!err.empty() && err.back() != '\n') ADD_FAILURE() << "standard error does not end in a line end";
  return texts;
}

// Hand-written requests of the tests' sessions.
inline const std::string kStartTlsRequest = "30 1D 02 01 01 77 18 80 16 '1.3.6.1.4.1.1466.20037'";
inline const std::string kBindRequest =
    "30 25 02 01 02 60 20 02 01 03 04 13 'jane@keldor.example' 80 06 's3cret'";

inline std::string HexOf(const std::string& handWritten) { return test_bytes::Hex(test_bytes::Bytes(handWritten)); }

}  // namespace ldap_testing
