// The zsh script in an interactive zsh with the completion system, driven
// through a terminal as a person types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sandbox.h"
#include "support/process.h"
#include "tmux_shell.h"

namespace {

using completion_testing::Sandbox;
using completion_testing::TmuxShell;

constexpr const char* kPrompt = "tsr$";

class ZshCompletion : public testing::Test {
 protected:
  // Starts zsh with compinit and the script loaded as the help text says.
  void Start(const std::string& loadLine, testing_support::ProcessOptions options) {
    // compinit trusts the shared dump of the standard functions (-C).
    std::filesystem::copy_file(COMPLETION_ZCOMPDUMP, sandbox.home() + "/.zcompdump");
    std::ofstream(sandbox.home() + "/.zshrc") << "PS1='tsr$ '\n"
                                                 "autoload -U compinit && compinit -u -C\n"
                                              << loadLine << "\n";
    options.env["ZDOTDIR"] = sandbox.home();
    shell = std::make_unique<TmuxShell>(sandbox.root(), std::vector<std::string>{"zsh", "-i"}, options);
    ASSERT_TRUE(shell->started());
    ASSERT_TRUE(shell->Fresh(kPrompt)) << shell->Screen();
  }
  void Start() { Start("source <(tessarow completion zsh)", sandbox.Options()); }

  // Types `line`, presses TAB, then types a marker: the screen shows where
  // the completion left the cursor (and whether it added a space).
  bool TabThenMark(const std::string& line, const std::string& expected) {
    if (!shell->Fresh(kPrompt)) return false;
    shell->Type(line);
    shell->Keys({"Tab"});
    shell->Type("@");
    return shell->WaitFor(std::string(kPrompt) + " " + expected + "@");
  }

  // Types `line` and presses TAB; waits for `text` in the listing below.
  bool TabLists(const std::string& line, const std::string& text) {
    if (!shell->Fresh(kPrompt)) return false;
    shell->Type(line);
    shell->Keys({"Tab"});
    return shell->WaitFor(text);
  }

  Sandbox sandbox;
  std::unique_ptr<TmuxShell> shell;
};

TEST_F(ZshCompletion, InsertsWordsWithASpace) {
  std::string trace = sandbox.home() + "/trace.log";
  testing_support::ProcessOptions options = sandbox.Options();
  options.env["BASH_COMP_DEBUG_FILE"] = trace;
  Start("source <(tessarow completion zsh)", options);

  EXPECT_TRUE(TabThenMark("tessarow ac", "tessarow accounts ")) << shell->Screen();
  EXPECT_TRUE(TabThenMark("tessarow accounts --e", "tessarow accounts --email ")) << shell->Screen();
  EXPECT_TRUE(TabThenMark("tessarow completion z", "tessarow completion zsh ")) << shell->Screen();
  EXPECT_TRUE(TabThenMark("tessarow help me", "tessarow help members ")) << shell->Screen();

  std::string text = testing_support::ReadFile(trace);
  EXPECT_NE(text.find("run: tessarow __complete completion z"), std::string::npos) << text;
  EXPECT_NE(text.find("directive: 4"), std::string::npos) << text;
}

TEST_F(ZshCompletion, ListsCandidatesWithDescriptions) {
  Start();
  ASSERT_TRUE(TabLists("tessarow ", "members     -- Query member and role information from LDAP for certain accounts"))
      << shell->Screen();
  std::string screen = shell->Screen();
  for (const char* line : {"accounts    -- Query account information from LDAP",
                           "completion  -- generate the autocompletion script for the specified shell",
                           "configure   -- Configure LDAP credentais", "help        -- Help about any command"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }

  ASSERT_TRUE(TabLists("tessarow completion ", "zsh         -- generate the autocompletion script for zsh"))
      << shell->Screen();
  EXPECT_NE(shell->Screen().find("powershell  -- generate the autocompletion script for powershell"),
            std::string::npos);

  // Long and short names of a flag share its description.
  ASSERT_TRUE(TabLists("tessarow accounts -", "Email of user to query account info [input email]")) << shell->Screen();
  EXPECT_NE(shell->Screen().find("--email   -e  -- Email of user"), std::string::npos) << shell->Screen();
}

TEST_F(ZshCompletion, FileNamesOnlyWhenTheProgramAllowsThem) {
  Start();
  ASSERT_TRUE(TabLists("tessarow accounts -e ", "subdir/")) << shell->Screen();
  EXPECT_NE(shell->Screen().find("alpha.yaml"), std::string::npos) << shell->Screen();
  EXPECT_NE(shell->Screen().find("beta.txt"), std::string::npos) << shell->Screen();

  EXPECT_TRUE(TabThenMark("tessarow accounts --config=al", "tessarow accounts --config=alpha.yaml ")) << shell->Screen();
  EXPECT_TRUE(TabThenMark("tessarow bogus al", "tessarow bogus alpha.yaml ")) << shell->Screen();

  // Directive 4 and no candidates: TAB leaves the line alone.
  EXPECT_TRUE(TabThenMark("tessarow completion bash ", "tessarow completion bash ")) << shell->Screen();
  EXPECT_EQ(shell->Screen().find("alpha.yaml"), std::string::npos) << shell->Screen();
}

TEST_F(ZshCompletion, NoDescriptionsScript) {
  Start("source <(tessarow completion zsh --no-descriptions)", sandbox.Options());
  ASSERT_TRUE(TabLists("tessarow ", "members")) << shell->Screen();
  std::string screen = shell->Screen();
  EXPECT_NE(screen.find("accounts"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("--"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Query"), std::string::npos) << screen;
  EXPECT_TRUE(TabThenMark("tessarow ac", "tessarow accounts ")) << shell->Screen();
}

}  // namespace
