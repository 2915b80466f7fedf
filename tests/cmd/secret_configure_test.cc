// `tessarow configure` never shows the password it is given, whichever way
// the set-up ends, and cannot leave it in a core file while it waits for it.
// Standard output and error go to the terminal too, so one transcript holds
// everything the person could see.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "configure_expectations.h"
#include "configure_terminal_driver.h"
#include "ldap/hostile_process.h"
#include "support/process.h"

namespace {

using namespace configure_expectations;
using testing_support::ReadFile;
using testing_support::TempDir;

const std::string kSecret = "Pw-7c1d9e-SECRET";
const std::string kSecretCore = "7c1d9e";

// `tessarow configure` with the terminal as its standard input, output and
// error. The child keeps the core file limit it inherits, and can be given a
// file size limit (with SIGXFSZ ignored, so a write past it fails).
class ConfigureAtTerminal {
 public:
  ConfigureAtTerminal(const std::string& cwd, rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::vector<std::string> args = {TESSAROW_BINARY, "configure"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry = *e;
      if (!entry.starts_with("LDAPUSER=") && !entry.starts_with("LDAPPASS=") && !entry.starts_with("LDAPSERV=")) {
        env.emplace_back(entry);
      }
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setsid();
      ioctl(pty_.slave, TIOCSCTTY, 0);
      dup2(pty_.slave, 0);
      dup2(pty_.slave, 1);
      dup2(pty_.slave, 2);
      if (fileSizeLimit != RLIM_INFINITY) {
        rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
      }
      signal(SIGPIPE, SIG_DFL);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~ConfigureAtTerminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ConfigureAtTerminal(const ConfigureAtTerminal&) = delete;
  ConfigureAtTerminal& operator=(const ConfigureAtTerminal&) = delete;

  pid_t pid() const { return pid_; }

  // Reads the terminal until `text` has come; false when it did not.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + terminal_testing::kPatience;
    while (transcript_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Collect(100);
    }
    return true;
  }

  // Types the password once echo is off, as a person would after the prompt.
  void TypePassword(const std::string& bytes) {
    EXPECT_TRUE(WaitFor(kPasswordPrompt));
    EXPECT_TRUE(terminal_testing::WaitForEchoOff(pty_.master));
    Type(bytes);
  }
  void Type(const std::string& bytes) { terminal_testing::WriteBytes(pty_.master, bytes); }

  // Waits for the end; everything the terminal showed.
  std::string Finish() {
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + terminal_testing::kPatience;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      Collect(20);
      if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
    }
    pid_ = -1;
    close(pty_.slave);
    pty_.slave = -1;
    while (Collect(200)) {
    }
    return transcript_;
  }

 private:
  // Reads what is there within `ms`; false when nothing came.
  bool Collect(int ms) {
    pollfd ready{pty_.master, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(pty_.master, buffer, sizeof buffer);
    if (got <= 0) return false;
    transcript_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  terminal_testing::PtyPair pty_;
  pid_t pid_ = -1;
  std::string transcript_;
};

void ExpectNoSecret(const std::string& transcript) {
  EXPECT_EQ(transcript.find(kSecretCore), std::string::npos) << transcript;
}

// Every way through the set-up once the password is typed: to its end, an
// interrupt, a file that cannot be written, a password that is not UTF-8.
TEST(SecretConfigure, ThePasswordIsNeverShown) {
  struct Case {
    const char* name;
    std::string password;  // as typed, Enter included
    const char* server;    // typed at the server question; nullptr: the set-up ends before it
    rlim_t fileSizeLimit;
    const char* shown;     // a text that must be on the terminal, so the path was taken
  };
  const Case cases[] = {
      {"whole set-up", kSecret + "\n", "\n", RLIM_INFINITY, "Please enter the LDAP server"},
      {"interrupt at the server question", kSecret + "\n", "\x03", RLIM_INFINITY, "Please enter the LDAP server"},
      {"settings file cannot be written", kSecret + "\n", "\n", 40, "write config.yaml: "},
      {"password not UTF-8", "\xFF" + kSecret + "\n", nullptr, RLIM_INFINITY,
       "write config.yaml: the password is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ConfigureAtTerminal configure(dir.path(), c.fileSizeLimit);
    ASSERT_TRUE(configure.WaitFor(kUserPrompt));
    configure.Type("jane\n");
    configure.TypePassword(c.password);
    if (c.server != nullptr) {
      EXPECT_TRUE(configure.WaitFor(kServerPrompt));
      configure.Type(c.server);  // ^C is an interrupt
    }
    std::string transcript = configure.Finish();
    EXPECT_NE(transcript.find(c.shown), std::string::npos) << transcript;
    ExpectNoSecret(transcript);
  }
}

// At the password question the process can leave no core file.
TEST(SecretConfigure, NoCoreFileWhileThePasswordIsAskedFor) {
  hostile_testing::CoreDumpsAllowed allowed;
  if (!allowed.possible) GTEST_SKIP() << "core files are off for every process here, so nothing can be shown";
  TempDir dir;
  ConfigureAtTerminal configure(dir.path());
  ASSERT_TRUE(configure.WaitFor(kUserPrompt));
  configure.Type("jane\n");
  ASSERT_TRUE(configure.WaitFor(kPasswordPrompt));
  EXPECT_EQ(hostile_testing::CoreDumpsOff(configure.pid()), std::optional<bool>(true));
  configure.TypePassword(kSecret + "\n");
  ASSERT_TRUE(configure.WaitFor(kServerPrompt));
  configure.Type("\n");
  ExpectNoSecret(configure.Finish());
  EXPECT_NE(ReadFile(dir.path() + "/config.yaml").find(kSecret), std::string::npos);
}

}  // namespace
