// The text of the generated scripts: opening lines, the request they make,
// the names derived from the program name, and that each shell parses them.
#include <gtest/gtest.h>

#include <string>

#include "cli/completion_script_text.h"
#include "cli/completion_scripts.h"
#include "sandbox.h"
#include "support/process.h"

namespace cli = tessarow::cli;

namespace {

using completion_testing::Lines;
using testing_support::RunProcess;
using testing_support::TempDir;

using Generator = std::string (*)(std::string_view, bool);

// One row per shell: its name, the generator to call, and the program that checks syntax.
struct ShellCase {
  const char* shell;
  Generator generate;
  const char* checker;  // parses without running; empty: none on this system
};

// PowerShell's checker is empty, so ShellsParseTheScripts skips it.
const ShellCase kShells[] = {
    {"bash", cli::BashCompletionScript, "bash"},
    {"zsh", cli::ZshCompletionScript, "zsh"},
    {"fish", cli::FishCompletionScript, "fish"},
    {"powershell", cli::PowerShellCompletionScript, ""},
};

// The search resumes one past each match, so overlapping matches count too: Count("aaa", "aa") is
// 2.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ScriptText, OpeningLines) {
  std::vector<std::string> bash = Lines(cli::BashCompletionScript("tessarow", true));
  ASSERT_FALSE(bash.empty());
  // rfind(prefix, 0) == 0 tests whether the line starts with the prefix.
  EXPECT_EQ(bash[0].rfind("# bash completion V2 for tessarow", 0), 0u) << bash[0];

  std::vector<std::string> zsh = Lines(cli::ZshCompletionScript("tessarow", true));
  ASSERT_GE(zsh.size(), 2u);
  // The whole first line is compared, because zsh reads the compdef line exactly.
  EXPECT_EQ(zsh[0], "#compdef _tessarow tessarow");
  EXPECT_EQ(zsh[1].rfind("# zsh completion for tessarow", 0), 0u) << zsh[1];

  std::vector<std::string> fish = Lines(cli::FishCompletionScript("tessarow", true));
  ASSERT_FALSE(fish.empty());
  EXPECT_EQ(fish[0].rfind("# fish completion for tessarow", 0), 0u) << fish[0];

  std::vector<std::string> ps = Lines(cli::PowerShellCompletionScript("tessarow", true));
  ASSERT_FALSE(ps.empty());
  EXPECT_EQ(ps[0].rfind("# powershell completion for tessarow", 0), 0u) << ps[0];
}

// The request name decides whether descriptions come back, so a script must
// never ask with the other one.
TEST(ScriptText, AsksWithTheRequestMatchingDescriptions) {
  for (const ShellCase& shell : kShells) {
    std::string with = shell.generate("tessarow", true);
    std::string without = shell.generate("tessarow", false);
    EXPECT_EQ(Count(with, "__completeNoDesc"), 0u) << shell.shell;
    EXPECT_GT(Count(with, "__complete"), 0u) << shell.shell;
    EXPECT_GT(Count(without, "__completeNoDesc"), 0u) << shell.shell;
    // Each "__completeNoDesc" also contains "__complete", so equal counts mean the script has no
    // bare "__complete" request.
    EXPECT_EQ(Count(without, "__complete"), Count(without, "__completeNoDesc")) << shell.shell;
    // Only the descriptions variant is checked for the debug variable, for all four shells.
    EXPECT_NE(with.find("BASH_COMP_DEBUG_FILE"), std::string::npos) << shell.shell;
  }
}

TEST(ScriptText, PowerShellRegistersANativeCompleter) {
  std::string script = cli::PowerShellCompletionScript("tessarow", true);
  EXPECT_NE(script.find("Register-ArgumentCompleter -Native -CommandName 'tessarow'"), std::string::npos);
  // The completer passes the words it was given on to the program.
  EXPECT_NE(script.find("& $program __complete @passed"), std::string::npos);
  EXPECT_NE(cli::PowerShellCompletionScript("tessarow", false).find("& $program __completeNoDesc @passed"),
            std::string::npos);
}

TEST(ScriptText, ProgramNameBecomesValidIdentifiers) {
  EXPECT_EQ(cli::ShellIdentifier("tessarow"), "tessarow");
  // The '-' and '.' in "my-tool.v2" and the space and quote in "a b'c" each become '_'.
  EXPECT_EQ(cli::ShellIdentifier("my-tool.v2"), "my_tool_v2");
  EXPECT_EQ(cli::ShellIdentifier("a b'c"), "a_b_c");
  // A quote inside is written as close quote, escaped quote, reopen quote.
  EXPECT_EQ(cli::PosixSingleQuoted("it's"), "'it'\\''s'");

  for (const ShellCase& shell : kShells) {
    std::string script = shell.generate("my-tool.v2", true);
    // No template placeholder may survive substitution.
    for (const char* placeholder : {"@PROG", "@ID@", "@REQ@"})
      EXPECT_EQ(script.find(placeholder), std::string::npos) << shell.shell << ": " << placeholder;
    // Generating for another name must leave no trace of "tessarow", so nothing in the template is
    // fixed to that name.
    EXPECT_EQ(script.find("tessarow"), std::string::npos) << shell.shell;
    EXPECT_NE(script.find("__my_tool_v2_"), std::string::npos) << shell.shell;
  }
  EXPECT_EQ(Lines(cli::ZshCompletionScript("my-tool.v2", true))[0], "#compdef _my_tool_v2 my-tool.v2");
  // Functions use the identifier form, while the command is registered under its real, quoted
  // name.
  EXPECT_NE(cli::BashCompletionScript("my-tool.v2", true).find("complete -F __my_tool_v2_complete -- 'my-tool.v2'"),
            std::string::npos);
  EXPECT_NE(cli::FishCompletionScript("my-tool.v2", true).find("complete -c 'my-tool.v2' -f"), std::string::npos);
}

// Each shell reads the script (for an awkward name too) without a syntax error.
TEST(ScriptText, ShellsParseTheScripts) {
  TempDir dir;
  for (const ShellCase& shell : kShells) {
    if (*shell.checker == '\0') continue;
    for (const char* name : {"tessarow", "my-tool.v2"}) {
      for (bool descriptions : {true, false}) {
        // The same file is overwritten on each pass; WriteFile returns its path.
        std::string path = dir.WriteFile(std::string("script.") + shell.shell, shell.generate(name, descriptions));
        // With -n, bash, zsh and fish parse the file without running it.
        testing_support::ProcessResult result = RunProcess({shell.checker, "-n", path});
        EXPECT_EQ(result.status, 0) << shell.shell << " " << name << ": " << result.err;
        // Anything on standard error fails the case, even when the exit status is 0.
        EXPECT_EQ(result.err, "") << shell.shell << " " << name;
      }
    }
  }
}

}  // namespace
