// `tessarow configure` stopped at the password question and continued, in a
// real interactive bash with job control at a real pseudo-terminal: the shell
// hands the terminal back with echo on, so the set-up must turn it off again
// itself, and ask the question again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configure_expectations.h"
#include "configure_terminal_driver.h"
#include "support/process.h"

namespace {

using namespace configure_expectations;
using terminal_testing::SessionResult;
using terminal_testing::TerminalSession;
using testing_support::ReadFile;
using testing_support::TempDir;

const std::string kPrompt = "tsr$ ";
const std::string kPassword = "Pw-7c1d9e-SECRET";
// Any piece of the password on the terminal is a leak; this is in every piece
// typed here, before the stop and after it.
const std::string kPasswordCore = "7c1d";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// An interactive bash on the terminal, with a prompt to wait for, no start-up
// files and no history file.
class Shell {
 public:
  explicit Shell(const std::string& cwd)
      : session_({"/usr/bin/env", "PS1=" + kPrompt, "HISTFILE=/dev/null", "TERM=dumb", "/bin/bash", "--norc",
                  "--noprofile", "-i"},
                 cwd, /*stdoutOnTerminal=*/true, /*stderrOnTerminal=*/true) {}

  TerminalSession& session() { return session_; }

  // Types a command line and waits for the shell's next prompt.
  bool Run(const std::string& line) {
    size_t mark = session_.OutputSoFar();
    session_.Type(line + "\n");
    return session_.WaitForOutput("\n" + kPrompt, mark);
  }

 private:
  TerminalSession session_;
};

struct ResumeCase {
  std::string name;
  std::vector<std::string> commands;  // typed at the shell after ^Z; the last one is fg
  bool stopsAgain;                    // before fg, `jobs` must show the job stopped again
};

// Part of the password, ^Z, back to the foreground, the question again, the
// whole password: nothing of it is ever echoed, the file holds the password
// typed after the last question, and the terminal is as it was before.
TEST(ConfigureJobControl, StoppedAtThePasswordAndContinued) {
  const std::vector<ResumeCase> cases = {
      {"fg", {"fg"}, false},
      // In the background the set-up cannot switch echo off: it stops again
      // (SIGTTOU) until it is in the foreground. bg marks it running, so a
      // job shown as stopped after it has stopped again.
      {"bg, then fg", {"bg", "fg"}, true},
  };
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Shell shell(dir.path());
    TerminalSession& terminal = shell.session();
    ASSERT_TRUE(terminal.WaitForOutput(kPrompt));
    ASSERT_TRUE(shell.Run("stty -a > before.txt"));

    size_t mark = terminal.OutputSoFar();
    terminal.Type(std::string(TESSAROW_BINARY) + " configure\n");
    ASSERT_TRUE(terminal.WaitForOutput(kUserPrompt, mark));
    terminal.Type("jane\n");
    ASSERT_TRUE(terminal.WaitForOutput(kPasswordPrompt, mark));
    ASSERT_TRUE(terminal.WaitForEchoOff());
    terminal.Type("Pw-7c1d");

    mark = terminal.OutputSoFar();
    terminal.Type("\x1a");
    ASSERT_TRUE(terminal.WaitForOutput("Stopped", mark));
    ASSERT_TRUE(terminal.WaitForOutput("\n" + kPrompt, mark));
    for (size_t i = 0; i + 1 < c.commands.size(); ++i) ASSERT_TRUE(shell.Run(c.commands[i]));
    if (c.stopsAgain) {
      bool stopped = false;
      for (int tries = 0; tries < 300 && !stopped; ++tries) {
        timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
        mark = terminal.OutputSoFar();
        ASSERT_TRUE(shell.Run("jobs"));
        stopped = terminal.OutputSince(mark).find("Stopped") != std::string::npos;
      }
      ASSERT_TRUE(stopped) << "the job did not stop again in the background";
    }

    mark = terminal.OutputSoFar();
    terminal.Type(c.commands.back() + "\n");
    ASSERT_TRUE(terminal.WaitForOutput(kPasswordPrompt, mark)) << "the question is not asked again";
    ASSERT_TRUE(terminal.WaitForEchoOff());
    terminal.Type(kPassword + "\n");
    ASSERT_TRUE(terminal.WaitForOutput(kServerPrompt, mark));
    terminal.Type("\n");
    ASSERT_TRUE(terminal.WaitForOutput("\n" + kPrompt, mark));
    ASSERT_TRUE(shell.Run("stty -a > after.txt"));
    terminal.Type("exit\n");
    SessionResult result = terminal.Finish();

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.terminal.find(kPasswordCore), std::string::npos) << result.terminal;
    EXPECT_EQ(Count(result.terminal, kPasswordPrompt), 2u) << result.terminal;
    // What was typed before the stop never reached the shell.
    EXPECT_EQ(result.terminal.find("command not found"), std::string::npos) << result.terminal;
    EXPECT_EQ(ReadFile(dir.path() + "/config.yaml"), File("jane" + kSuffix, kPassword, kDefaultServer));
    std::string before = ReadFile(dir.path() + "/before.txt");
    EXPECT_NE(before.find(" echo "), std::string::npos) << before;
    EXPECT_EQ(ReadFile(dir.path() + "/after.txt"), before);
  }
}

}  // namespace
