// The fish script in real fish: candidates through fish's own completion
// engine (complete -C), and one TAB in a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sandbox.h"
#include "shell_drivers.h"
#include "support/process.h"
#include "tmux_shell.h"

namespace {

using completion_testing::FishComplete;
using completion_testing::Sandbox;
using completion_testing::TmuxShell;

// The lines fish should print after "tessarow ", compared verbatim and in this order.
const std::vector<std::string> kCommands = {
    "accounts\tQuery account information from LDAP",
    "completion\tgenerate the autocompletion script for the specified shell",
    "configure\tConfigure LDAP credentais",
    "help\tHelp about any command",
    "members\tQuery member and role information from LDAP for certain accounts",
};
// The lines fish should print after "tessarow completion ".
const std::vector<std::string> kShells = {
    "bash\tgenerate the autocompletion script for bash",
    "fish\tgenerate the autocompletion script for fish",
    "powershell\tgenerate the autocompletion script for powershell",
    "zsh\tgenerate the autocompletion script for zsh",
};

// Fixture whose Complete runs fish with the descriptions script generated for this sandbox.
class FishCompletion : public testing::Test {
 protected:
  // FishComplete starts fish with --no-config, so only this script's completions are loaded.
  std::vector<std::string> Complete(const std::string& line) { return FishComplete(script, line, sandbox.Options()); }
  static std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  Sandbox sandbox;
  // Initialized after `sandbox` because it is declared after it. Script() needs the sandbox's
  // binary link and directories to exist.
  std::string script = sandbox.Script("fish");
};

TEST_F(FishCompletion, CandidatesWithDescriptions) {
  struct Case {
    std::string line;
    std::vector<std::string> offered;
  };
  // Each case lists exactly what fish must print, in order. "members -o " keeps the program's
  // order of text, json, csv. The empty list for "completion bash " means nothing at all, not even
  // file names.
  const Case cases[] = {
      {"tessarow ac", {kCommands[0]}},
      {"tessarow ", kCommands},
      {"tessarow help ", kCommands},
      {"tessarow completion ", kShells},
      {"tessarow accounts --e", {"--email\tEmail of user to query account info [input email]"}},
      {"tessarow members -", {"--config\tconfig file (default is $HOME/config.yaml)",
                              "--aws\tQuery roles and members AWS accounts [input account number]",
                              "-a\tQuery roles and members AWS accounts [input account number]",
                              "--divvy\tQuery roles and members for DivvyCloud accounts [no input]",
                              "-d\tQuery roles and members for DivvyCloud accounts [no input]",
                              "--email\tView members name and email [no input]",
                              "-e\tView members name and email [no input]",
                              "--nested\tInclude members of groups nested in the roles [no input]",
                              "--output\tOutput format [text, json or csv]",
                              "-o\tOutput format [text, json or csv]"}},
      {"tessarow members -o ", {"text", "json", "csv"}},
      {"tessarow completion bash ", {}},
  };
  // Compared unsorted, so the order fish prints matters here.
  for (const Case& c : cases) EXPECT_EQ(Complete(c.line), c.offered) << c.line;
}

// For a flag that takes a value, for an argument of accounts, and for an unknown command, fish
// falls back to the working directory's files. Their order is not fixed, hence Sorted.
TEST_F(FishCompletion, FileNamesWhenTheProgramAllowsThem) {
  const std::vector<std::string> files = {"alpha.yaml", "beta.txt", "subdir/"};
  for (const char* line : {"tessarow accounts -e ", "tessarow accounts ", "tessarow bogus "})
    EXPECT_EQ(Sorted(Complete(line)), files) << line;
  // After "--config=" fish completes the file name and keeps the flag prefix in each candidate.
  EXPECT_EQ(Complete("tessarow accounts --config=al"), std::vector<std::string>{"--config=alpha.yaml"});
  EXPECT_EQ(Complete("tessarow accounts --config=s"), std::vector<std::string>{"--config=subdir/"});
}

// The script generated with --no-descriptions gives bare words without tabs.
TEST_F(FishCompletion, NoDescriptionsScript) {
  std::string plain = sandbox.Script("fish", false);
  EXPECT_EQ(FishComplete(plain, "tessarow ", sandbox.Options()),
            (std::vector<std::string>{"accounts", "completion", "configure", "help", "members"}));
  EXPECT_EQ(FishComplete(plain, "tessarow accounts --e", sandbox.Options()), std::vector<std::string>{"--email"});
}

TEST_F(FishCompletion, TracesToTheDebugFile) {
  std::string trace = sandbox.home() + "/trace.log";
  testing_support::ProcessOptions options = sandbox.Options();
  // Both the bash and the fish scripts use this variable name; the script appends its trace to the
  // named file.
  options.env["BASH_COMP_DEBUG_FILE"] = trace;
  // The result is ignored; only the trace file is checked.
  FishComplete(script, "tessarow bogus ", options);
  std::string text = testing_support::ReadFile(trace);
  // The empty quoted argument stands for the word after the final space, where the cursor sits.
  EXPECT_NE(text.find("run: tessarow __complete bogus ''"), std::string::npos) << text;
  EXPECT_NE(text.find("[Debug] [Error] Unable to find a command for arguments: [bogus]\n"), std::string::npos)
      << text;
}

// Unlike FishComplete, fish here starts normally with its config file. The config pipes the script
// from the installed program itself.
TEST_F(FishCompletion, InATerminal) {
  std::string config = sandbox.home() + "/.config/fish";
  std::filesystem::create_directories(config);
  std::ofstream(config + "/config.fish") << "set -g fish_greeting\n"
                                            "function fish_prompt; echo -n 'tsr$ '; end\n"
                                            "tessarow completion fish | source\n";
  TmuxShell shell(sandbox.root(), {"fish"}, sandbox.Options());
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
  shell.Type("tessarow ac");
  shell.Keys({"Tab"});
  shell.Type("@");
  // "ac" matches one command, so TAB completes it and adds a space; the "@" therefore follows
  // after that space.
  EXPECT_TRUE(shell.WaitFor("tsr$ tessarow accounts @")) << shell.Screen();

  ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
  shell.Type("tessarow completion ");
  shell.Keys({"Tab"});
  // Several candidates make fish show them with descriptions in parentheses, so seeing one
  // description is enough.
  EXPECT_TRUE(shell.WaitFor("(generate the autocompletion script for powershell)")) << shell.Screen();
}

}  // namespace
