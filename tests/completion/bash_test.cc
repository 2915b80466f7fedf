// The bash script in real bash with the bash-completion package: the
// completion function called as readline calls it (a table of command
// lines), and a person pressing TAB in a terminal; and the same in a bash
// without the package.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "sandbox.h"
#include "shell_drivers.h"
#include "support/process.h"
#include "tmux_shell.h"

namespace {

using completion_testing::BashComplete;
using completion_testing::BashOutcome;
using completion_testing::Sandbox;
using completion_testing::TmuxShell;

// Completes `line` with `script` in the sandbox.
BashOutcome Complete(const Sandbox& sandbox, const std::string& script, const std::string& line, int type = 9) {
  return BashComplete(script, line, sandbox.Options(), type);
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

const std::vector<std::string> kCommands = {"accounts", "completion", "configure", "help", "members"};
const std::vector<std::string> kFiles = {"alpha.yaml", "beta.txt", "subdir"};

class BashCompletion : public testing::Test {
 protected:
  Sandbox sandbox;
  std::string script = sandbox.Script("bash");
};

TEST_F(BashCompletion, CandidatesFromTheProgram) {
  struct Case {
    std::string line;
    std::vector<std::string> replies;
  };
  const Case cases[] = {
      {"tessarow ac", {"accounts"}},
      {"tessarow ", kCommands},
      {"tessarow c", {"completion", "configure"}},
      {"tessarow help ", kCommands},
      {"tessarow accounts --e", {"--email"}},
      {"tessarow accounts -", {"--config", "--aws", "-a", "--divvy", "-d", "--email", "-e", "--nested", "--output", "-o"}},
      {"tessarow accounts -e x -", {"--config", "--aws", "-a", "--divvy", "-d", "--nested", "--output", "-o"}},
      {"tessarow accounts -o ", {"text", "json", "csv"}},
      {"tessarow members --output j", {"json"}},
      {"tessarow --config x acc", {"accounts"}},
      {"tessarow completion ", {"bash", "fish", "powershell", "zsh"}},
      {"tessarow completion z", {"zsh"}},
      // Directive 4 with no candidates: nothing at all, not even files.
      {"tessarow completion bash ", {}},
  };
  for (const Case& c : cases) {
    BashOutcome outcome = Complete(sandbox, script, c.line);
    EXPECT_EQ(outcome.replies, c.replies) << c.line;
    EXPECT_FALSE(Has(outcome.compopt, "-o filenames")) << c.line;
    EXPECT_FALSE(Has(outcome.compopt, "-o nospace")) << c.line;
  }
}

// Directive 0 without candidates: a flag's value, a command without
// children, a request the program could not answer.
TEST_F(BashCompletion, FallsBackToFileNames) {
  for (const char* line : {"tessarow accounts -e ", "tessarow accounts --config ", "tessarow accounts ",
                           "tessarow bogus ", "tessarow members -a "}) {
    BashOutcome outcome = Complete(sandbox, script, line);
    std::vector<std::string> replies = outcome.replies;
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, kFiles) << line;
    EXPECT_TRUE(Has(outcome.compopt, "-o filenames")) << line;
  }
  // The value after "=" is what gets completed; readline replaces only it.
  EXPECT_EQ(Complete(sandbox, script, "tessarow accounts --config=al").replies, std::vector<std::string>{"alpha.yaml"});
  EXPECT_EQ(Complete(sandbox, script, "tessarow accounts -e sub").replies, std::vector<std::string>{"subdir"});
}

// Root's shell on Debian does not load bash-completion. The script then
// splits the words itself and completes file names with bash's own
// compgen: the same answers as with the package, and no error at any TAB.
TEST_F(BashCompletion, WithoutBashCompletionTheSameAnswers) {
  std::ofstream(sandbox.work() + "/host:389.yaml") << "x\n";
  const std::vector<std::string> files = {"alpha.yaml", "beta.txt", "host:389.yaml", "subdir"};
  struct Case {
    std::string line;
    std::vector<std::string> replies;  // sorted
  };
  const Case cases[] = {
      {"tessarow ac", {"accounts"}},
      {"tessarow ", kCommands},
      {"  tessarow   help  ", kCommands},
      {"tessarow accounts --e", {"--email"}},
      {"tessarow accounts -e x -", {"--aws", "--config", "--divvy", "--nested", "--output", "-a", "-d", "-o"}},
      {"tessarow accounts --output=c", {"csv"}},
      {"tessarow --config x acc", {"accounts"}},
      {"tessarow --config=x.yaml acc", {"accounts"}},
      {"tessarow completion bash ", {}},
      // File names: for a flag's value, after "=", and after a ":" (readline
      // replaces only what follows it).
      {"tessarow accounts -e ", files},
      {"tessarow accounts -e sub", {"subdir"}},
      {"tessarow accounts --config=al", {"alpha.yaml"}},
      {"tessarow accounts --config=", files},
  };
  for (const Case& c : cases) {
    BashOutcome plain = BashComplete(script, c.line, sandbox.Options(), 9, /*withBashCompletion=*/false);
    BashOutcome full = Complete(sandbox, script, c.line);
    std::sort(plain.replies.begin(), plain.replies.end());
    std::sort(full.replies.begin(), full.replies.end());
    EXPECT_EQ(plain.replies, c.replies) << c.line;
    EXPECT_EQ(full.replies, c.replies) << c.line;
    EXPECT_EQ(plain.compopt, full.compopt) << c.line;
    EXPECT_EQ(plain.err, "") << c.line;
  }
  // A value split by readline at ":" is asked for whole, and only the part
  // after the ":" is offered, as readline replaces only that.
  for (const char* line : {"tessarow accounts --config host:3", "tessarow accounts --config=host:3"}) {
    BashOutcome plain = BashComplete(script, line, sandbox.Options(), 9, /*withBashCompletion=*/false);
    EXPECT_EQ(plain.replies, std::vector<std::string>{"389.yaml"}) << line;
    EXPECT_EQ(plain.err, "") << line;
  }
}

TEST_F(BashCompletion, ListingShowsDescriptions) {
  BashOutcome listing = Complete(sandbox, script, "tessarow ", 63);
  EXPECT_EQ(listing.replies, (std::vector<std::string>{
                                 "accounts    (Query account information from LDAP)",
                                 "completion  (generate the autocompletion script for the specified shell)",
                                 "configure   (Configure LDAP credentais)",
                                 "help        (Help about any command)",
                                 "members     (Query member and role information from LDAP for certain accounts)",
                             }));
  // A single candidate is inserted, so it comes without its description.
  EXPECT_EQ(Complete(sandbox, script, "tessarow ac", 63).replies, std::vector<std::string>{"accounts"});
}

TEST_F(BashCompletion, NoDescriptionsScriptListsBareWords) {
  std::string plain = sandbox.Script("bash", false);
  EXPECT_EQ(Complete(sandbox, plain, "tessarow ", 63).replies, kCommands);
  EXPECT_EQ(Complete(sandbox, plain, "tessarow accounts --e").replies, std::vector<std::string>{"--email"});
}

TEST_F(BashCompletion, TracesToTheDebugFile) {
  std::string trace = sandbox.home() + "/trace.log";
  testing_support::ProcessOptions options = sandbox.Options();
  options.env["BASH_COMP_DEBUG_FILE"] = trace;
  BashComplete(script, "tessarow bogus ", options);
  std::string text = testing_support::ReadFile(trace);
  EXPECT_NE(text.find("run: tessarow __complete bogus ''\n"), std::string::npos) << text;
  EXPECT_NE(text.find("directive: 0"), std::string::npos) << text;
  // The program's own report lands in the same file.
  EXPECT_NE(text.find("[Debug] [Error] Unable to find a command for arguments: [bogus]\n"), std::string::npos)
      << text;
}

// An interactive bash in tmux with the prompt "tsr$ ", whose start-up file
// runs `loading` and then loads the script.
std::unique_ptr<TmuxShell> StartBash(const Sandbox& sandbox, const std::string& loading) {
  std::string rcfile = sandbox.home() + "/bashrc";
  std::ofstream(rcfile) << "PS1='tsr$ '\n" << loading << "source <(tessarow completion bash)\n";
  return std::make_unique<TmuxShell>(sandbox.root(),
                                     std::vector<std::string>{"bash", "--noprofile", "--rcfile", rcfile, "-i"},
                                     sandbox.Options());
}

// On a fresh line: `typed`, TAB, and then an X; the line must read `completed`
// followed by that X.
bool CompletesTo(TmuxShell& shell, const std::string& typed, const std::string& completed) {
  if (!shell.Fresh("tsr$")) return false;
  shell.Type(typed);
  shell.Keys({"Tab"});
  shell.Type("X");
  return shell.WaitFor("tsr$ " + completed + "X");
}

// On a fresh line: "tessarow ", two TABs; the listing must show every command
// with its description.
void ExpectCommandListing(TmuxShell& shell) {
  ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
  shell.Type("tessarow ");
  shell.Keys({"Tab", "Tab"});
  EXPECT_TRUE(shell.WaitFor("members     (Query member and role information from LDAP for certain accounts)"))
      << shell.Screen();
  std::string screen = shell.Screen();
  EXPECT_NE(screen.find("accounts    (Query account information from LDAP)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("configure   (Configure LDAP credentais)"), std::string::npos) << screen;
}

// A person at a terminal: readline inserts, adds the space and lists.
TEST_F(BashCompletion, InATerminal) {
  std::unique_ptr<TmuxShell> shell = StartBash(sandbox, "source /usr/share/bash-completion/bash_completion\n");
  ASSERT_TRUE(shell->started());
  EXPECT_TRUE(CompletesTo(*shell, "tessarow ac", "tessarow accounts ")) << shell->Screen();
  EXPECT_TRUE(CompletesTo(*shell, "tessarow accounts --e", "tessarow accounts --email ")) << shell->Screen();
  ExpectCommandListing(*shell);
}

// The same person in a bash that never loaded bash-completion: the same
// completions, file names after "=" and ":" too, and no error message at
// any TAB.
TEST_F(BashCompletion, InATerminalWithoutBashCompletion) {
  std::ofstream(sandbox.work() + "/host:389.yaml") << "x\n";
  std::unique_ptr<TmuxShell> shell = StartBash(sandbox, "");
  ASSERT_TRUE(shell->started());
  const std::pair<std::string, std::string> steps[] = {
      {"tessarow ac", "tessarow accounts "},
      {"tessarow accounts --e", "tessarow accounts --email "},
      {"tessarow accounts --config=al", "tessarow accounts --config=alpha.yaml "},
      {"tessarow accounts --config=host:3", "tessarow accounts --config=host:389.yaml "},
  };
  for (const auto& [typed, completed] : steps) {
    EXPECT_TRUE(CompletesTo(*shell, typed, completed)) << shell->Screen();
    EXPECT_EQ(shell->Screen().find("not found"), std::string::npos) << shell->Screen();
  }
  ExpectCommandListing(*shell);
  EXPECT_EQ(shell->Screen().find("not found"), std::string::npos) << shell->Screen();
}

}  // namespace
