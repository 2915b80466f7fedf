// `tessarow configure` at a real pseudo-terminal: what the person sees, what
// the terminal echoes, and the terminal's state after every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "configure_expectations.h"
#include "configure_settings_readback.h"
#include "support/process.h"
#include "configure_terminal_driver.h"

namespace {

using namespace configure_expectations;
using terminal_testing::SessionResult;
using terminal_testing::TerminalSession;
using testing_support::ReadFile;
using testing_support::TempDir;

void ExpectTerminalRestored(const SessionResult& result, const termios& before, const std::string& name) {
  EXPECT_TRUE(result.after.c_lflag & ECHO) << name;
  EXPECT_EQ(result.after.c_lflag, before.c_lflag) << name;
  EXPECT_EQ(result.after.c_iflag, before.c_iflag) << name;
}

// Answers the three questions, each once it has been asked; the password only
// once echo is off, as anything typed earlier the terminal would echo itself.
SessionResult Answer(TerminalSession& session, const std::string& user, const std::string& password,
                     const std::string& server) {
  EXPECT_TRUE(session.WaitForOutput(kUserPrompt));
  session.Type(user);
  EXPECT_TRUE(session.WaitForOutput(kPasswordPrompt));
  EXPECT_TRUE(session.WaitForEchoOff());
  session.Type(password);
  EXPECT_TRUE(session.WaitForOutput(kServerPrompt));
  session.Type(server);
  return session.Finish();
}

TEST(ConfigureTerminal, QuestionsEchoAndFileAreExact) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOldFile);
  chmod(path.c_str(), 0644);
  TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/false);
  SessionResult result = Answer(session, "jane.doe\n", "s3cr\bet pass\n", "\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kAllPrompts);
  EXPECT_EQ(result.err, "Using config file: config.yaml\n");
  // Only the user name and the Enter of the server question come back; the
  // password, its backspace and its Enter do not.
  EXPECT_EQ(result.terminal, "jane.doe\r\n\r\n");
  EXPECT_EQ(ReadFile(path), File("jane.doe" + kSuffix, "s3cet pass", kDefaultServer));
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
  ExpectTerminalRestored(result, session.before(), "set-up");
}

struct TypedCase {
  std::string user;      // as typed, Enter included
  std::string password;  // as typed, Enter included
  std::string userLine;      // the escaped ldapuser value, by hand
  std::string passwordLine;  // the escaped ldappass value, by hand
  std::string userValue;     // what the settings loader must give back
  std::string passwordValue;
};

// What is typed comes back from the settings loader exactly, however much it
// looks like YAML.
TEST(ConfigureTerminal, TypedAnswersReadBackExactly) {
  const std::vector<TypedCase> cases = {
      {"u\n", "*star: \"q\" \\ #x\n", "u@keldor.example", R"(*star: \"q\" \\ #x)", "u@keldor.example",
       "*star: \"q\" \\ #x"},
      {"u\n", "&an\tchor\n", "u@keldor.example", R"(&an\u0009chor)", "u@keldor.example", "&an\tchor"},
      {"u\n", "!bang\n", "u@keldor.example", "!bang", "u@keldor.example", "!bang"},
      {"u\n", "yes\n", "u@keldor.example", "yes", "u@keldor.example", "yes"},
      {"u\n", "0123\n", "u@keldor.example", "0123", "u@keldor.example", "0123"},
      {"u\n", "~\n", "u@keldor.example", "~", "u@keldor.example", "~"},
      {" sp \n", "  p\xc3\xa4ss \xe2\x82\xac  \n", " sp @keldor.example", "  p\xc3\xa4ss \xe2\x82\xac  ",
       " sp @keldor.example", "  p\xc3\xa4ss \xe2\x82\xac  "},
      // ^V lets a carriage return through the terminal: the user name keeps
      // it, the password reading drops it.
      {"al\x16\rice\n", "c\x16\rr\n", R"(al\u000Dice@keldor.example)", "cr", "al\rice@keldor.example", "cr"},
      // An end of file typed after some bytes ends the user name there; one
      // typed at the password is no end.
      {"ja\x04\x04", "\x04pw\n", "ja@keldor.example", "pw", "ja@keldor.example", "pw"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/true);
    SessionResult result = Answer(session, c.user, c.password, "\n");
    std::string name = testing::PrintToString(c.password);
    ASSERT_EQ(result.status, 0) << name << result.err;
    std::string path = dir.path() + "/config.yaml";
    EXPECT_EQ(ReadFile(path), File(c.userLine, c.passwordLine, kDefaultServer)) << name;
    settings_readback::ExpectReadBack(
        path, {{"ldapuser", c.userValue}, {"ldappass", c.passwordValue}, {"ldapserv", kDefaultServer}});
    EXPECT_EQ(result.terminal.find(c.passwordValue), std::string::npos) << name << ": password shown";
  }
}

struct InterruptCase {
  std::string name;
  int signal;
  std::string typed;  // a control character the terminal turns into the signal; else it is sent
};

// However a signal ends the set-up at the password question, the old file is
// left as it was, no temporary file remains, and the terminal echoes again.
TEST(ConfigureTerminal, InterruptAtThePasswordLeavesOldFileAndWorkingTerminal) {
  const std::vector<InterruptCase> cases = {
      {"control-C", SIGINT, "\x03"},
      {"control-backslash", SIGQUIT, "\x1c"},
      {"terminate", SIGTERM, ""},
      {"hang-up", SIGHUP, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.WriteFile("config.yaml", kOldFile);
    chmod(path.c_str(), 0644);
    TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/true);
    ASSERT_TRUE(session.WaitForOutput(kUserPrompt)) << c.name;
    session.Type("jane\n");
    ASSERT_TRUE(session.WaitForOutput(kPasswordPrompt)) << c.name;
    ASSERT_TRUE(session.WaitForEchoOff()) << c.name;
    session.Type("half");
    if (c.typed.empty()) {
      kill(session.pid(), c.signal);
    } else {
      session.Type(c.typed);
    }
    SessionResult result = session.Finish();
    EXPECT_EQ(result.signal, c.signal) << c.name << " " << result.err;
    EXPECT_EQ(ReadFile(path), kOldFile) << c.name;
    EXPECT_EQ(ModeOf(path), 0644u) << c.name;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"}) << c.name;
    ExpectTerminalRestored(result, session.before(), c.name);
    EXPECT_EQ(result.terminal.find("half"), std::string::npos) << c.name;
  }
}

// A stop signal from outside while half the password is typed. Here no shell
// could continue the set-up (its process group is orphaned), so the stop
// does not take; the half typed before it is dropped all the same, the
// question comes again, and only what is typed after it counts.
TEST(ConfigureTerminal, StopSignalDropsTheHalfTypedPasswordAndAsksAgain) {
  TempDir dir;
  TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/false);
  ASSERT_TRUE(session.WaitForOutput(kUserPrompt));
  session.Type("jane\n");
  ASSERT_TRUE(session.WaitForOutput(kPasswordPrompt));
  ASSERT_TRUE(session.WaitForEchoOff());
  session.Type("half");
  size_t mark = session.OutputSoFar();
  kill(session.pid(), SIGTSTP);
  ASSERT_TRUE(session.WaitForOutput(kPasswordPrompt, mark));
  ASSERT_TRUE(session.WaitForEchoOff());
  session.Type("whole\n");
  ASSERT_TRUE(session.WaitForOutput(kServerPrompt));
  session.Type("\n");
  SessionResult result = session.Finish();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kUserPrompt + kPasswordPrompt + kPasswordPrompt + "\n" + kServerPrompt);
  EXPECT_EQ(result.terminal, "jane\r\n\r\n");
  EXPECT_EQ(ReadFile(dir.path() + "/config.yaml"), File("jane" + kSuffix, "whole", kDefaultServer));
  ExpectTerminalRestored(result, session.before(), "stop signal");
}

TEST(ConfigureTerminal, InterruptAtTheUserNameLeavesOldFileAndNoTemporary) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOldFile);
  TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/true);
  ASSERT_TRUE(session.WaitForOutput(kUserPrompt));
  session.Type("jan\x03");
  SessionResult result = session.Finish();
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(ReadFile(path), kOldFile);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
  ExpectTerminalRestored(result, session.before(), "user name");
}

struct EndOfFileCase {
  std::string name;
  std::string user;  // typed at the user-name question; empty: Ctrl-D there
  std::string fatal;
};

// Ctrl-D on an empty line at the user-name or the server question is no
// answer: the set-up ends, the old file stays byte for byte.
TEST(ConfigureTerminal, EndOfFileBeforeAnAnswerKeepsTheOldFile) {
  const std::vector<EndOfFileCase> cases = {
      {"at the user name", "", kNoUserAnswer},
      {"at the server", "jane\n", kNoServerAnswer},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.WriteFile("config.yaml", kOldFile);
    chmod(path.c_str(), 0644);
    TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/false);
    ASSERT_TRUE(session.WaitForOutput(kUserPrompt)) << c.name;
    if (!c.user.empty()) {
      session.Type(c.user);
      ASSERT_TRUE(session.WaitForOutput(kPasswordPrompt)) << c.name;
      ASSERT_TRUE(session.WaitForEchoOff()) << c.name;
      session.Type("pw\n");
      ASSERT_TRUE(session.WaitForOutput(kServerPrompt)) << c.name;
    }
    session.Type("\x04");
    SessionResult result = session.Finish();
    EXPECT_EQ(result.out, (c.user.empty() ? kUserPrompt : kAllPrompts) + "\n") << c.name;
    ExpectOldFileKept(result.status, result.err, c.fatal, dir.path(), c.name);
    ExpectTerminalRestored(result, session.before(), c.name);
  }
}

TEST(ConfigureTerminal, PasswordThatIsNotUtf8IsRefusedWithoutShowingIt) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOldFile);
  TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/false);
  EXPECT_TRUE(session.WaitForOutput(kUserPrompt));
  session.Type("jane\n");
  EXPECT_TRUE(session.WaitForOutput(kPasswordPrompt));
  EXPECT_TRUE(session.WaitForEchoOff());
  session.Type("sec\xff" "ret\n");
  SessionResult result = session.Finish();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kUserPrompt + kPasswordPrompt + "\n");
  const std::string using_ = "Using config file: config.yaml\n";
  ASSERT_TRUE(result.err.starts_with(using_)) << result.err;
  EXPECT_TRUE(IsFatalLine(result.err.substr(using_.size()), "write config.yaml: the password is not valid UTF-8"));
  EXPECT_EQ(result.terminal, "jane\r\n");
  EXPECT_EQ(ReadFile(path), kOldFile);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
  ExpectTerminalRestored(result, session.before(), "refused");
}

}  // namespace
