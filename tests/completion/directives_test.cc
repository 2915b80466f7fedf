// Directive bits that tessarow's own commands never send (error, no space,
// extension filter, directories only), answered by a stand-in program whose
// script is generated for its name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/completion_scripts.h"
#include "sandbox.h"
#include "shell_drivers.h"
#include "tmux_shell.h"

namespace cli = tessarow::cli;

namespace {

using completion_testing::BashComplete;
using completion_testing::FishComplete;
using completion_testing::Sandbox;
using completion_testing::TmuxShell;

// Answers a completion request by the first word after the request name.
constexpr const char* kStandIn = R"(#!/bin/sh
case "$2" in
  error) printf 'never\n:1\n' ;;
  nospace) printf 'key=\tends in equals\n:2\n' ;;
  nospaceword) printf 'word\n:2\n' ;;
  ext) printf 'yaml\n:8\n' ;;
  exts) printf 'yml\nyaml\n:8\n' ;;
  dirs) printf ':16\n' ;;
  colon) printf 'a:b\tfirst\na:c\tsecond\n:4\n' ;;
  *) printf ':0\n' ;;
esac
)";

// Each test gets a fresh fixture: its own Sandbox, a program named standin on PATH, and a
// completion script generated for the name "standin", so the script's requests reach standin
// rather than tessarow.
class Directives : public testing::Test {
 protected:
  void SetUp() override {
    std::string program = sandbox.bin() + "/standin";
    // The program goes into sandbox.bin(), which Options() puts first on PATH, so the shells find
    // it by name. The temporary ofstream is flushed and closed at the end of this statement,
    // before chmod marks the file executable.
    std::ofstream(program) << kStandIn;
    chmod(program.c_str(), 0755);
  }
  // Writes the script that `generate` makes for "standin", with descriptions, into the home
  // directory and returns its path. `file` only keeps the shells' scripts apart.
  std::string Script(std::string (*generate)(std::string_view, bool), const char* file) {
    std::string path = sandbox.home() + "/" + file;
    std::ofstream(path) << generate("standin", true);
    return path;
  }
  // Sorts a copy taken by value, so the order in which file names come back does not affect
  // comparisons.
  static std::vector<std::string> Sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
  }

  // Constructed before SetUp runs, so bin() and home() already exist when the program and scripts
  // are written.
  Sandbox sandbox;
};

// Bash runs without a terminal. BashComplete reports COMPREPLY and every compopt call, so both the
// candidates and the options the script set can be checked.
TEST_F(Directives, Bash) {
  std::string script = Script(cli::BashCompletionScript, "standin.bash");
  auto complete = [&](const std::string& line) { return BashComplete(script, line, sandbox.Options()); };

  // Here standin prints the word "never" before its last line, yet nothing is offered and no
  // compopt call is made. The script drops every candidate in this case.
  completion_testing::BashOutcome error = complete("standin error ");
  EXPECT_TRUE(error.replies.empty());
  EXPECT_TRUE(error.compopt.empty());

  // Bash keeps only the word before the tab, dropping the description. The script must also call
  // compopt with "-o nospace", or readline would add a space after "key=".
  completion_testing::BashOutcome nospace = complete("standin nospace ");
  EXPECT_EQ(nospace.replies, std::vector<std::string>{"key="});
  EXPECT_NE(std::find(nospace.compopt.begin(), nospace.compopt.end(), "-o nospace"), nospace.compopt.end());

  // One extension and two extensions give the same result: alpha.yaml plus the directory subdir,
  // but not beta.txt. Bash lists the directory without a trailing slash.
  for (const char* line : {"standin ext ", "standin exts "})
    EXPECT_EQ(Sorted(complete(line).replies), (std::vector<std::string>{"alpha.yaml", "subdir"})) << line;
  // Only the directory that Sandbox creates in the working directory is offered.
  EXPECT_EQ(complete("standin dirs ").replies, std::vector<std::string>{"subdir"});
  // Readline replaces only what follows the colon.
  EXPECT_EQ(complete("standin colon a:").replies, (std::vector<std::string>{"b", "c"}));
}

// FishComplete goes through fish's own engine (complete -C), so each result is a
// "word<TAB>description" line.
TEST_F(Directives, Fish) {
  std::string script = Script(cli::FishCompletionScript, "standin.fish");
  auto complete = [&](const std::string& line) { return FishComplete(script, line, sandbox.Options()); };
  EXPECT_TRUE(complete("standin error ").empty());
  // Unlike bash, fish keeps the description after the tab.
  EXPECT_EQ(complete("standin nospace "), std::vector<std::string>{"key=\tends in equals"});
  for (const char* line : {"standin ext ", "standin exts "})
    EXPECT_EQ(Sorted(complete(line)), (std::vector<std::string>{"alpha.yaml", "subdir/"})) << line;
  EXPECT_EQ(complete("standin dirs "), std::vector<std::string>{"subdir/"});
  // Fish gets whole words including the part before the colon, where bash got only the part after
  // it.
  EXPECT_EQ(complete("standin colon a:"), (std::vector<std::string>{"a:b\tfirst", "a:c\tsecond"}));

  // fish would add a space after a lone plain word: check at the terminal.
  std::string config = sandbox.home() + "/.config/fish";
  // Fish reads its config from XDG_CONFIG_HOME, which Options() points at home/.config.
  std::filesystem::create_directories(config);
  // An empty greeting and the fixed prompt "tsr$ " let Fresh and WaitFor match the screen.
  // Sourcing the script registers completion for standin.
  std::ofstream(config + "/config.fish") << "set -g fish_greeting\n"
                                            "function fish_prompt; echo -n 'tsr$ '; end\n"
                                            "source " << script << "\n";
  TmuxShell shell(sandbox.root(), {"fish"}, sandbox.Options());
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
  // The "@" typed after TAB lands directly after "word" only if fish added no space. The WaitFor
  // below therefore checks the no-space case for a single plain candidate.
  shell.Type("standin nospaceword ");
  shell.Keys({"Tab"});
  shell.Type("@");
  EXPECT_TRUE(shell.WaitFor("tsr$ standin nospaceword word@")) << shell.Screen();
}

TEST_F(Directives, Zsh) {
  std::string script = Script(cli::ZshCompletionScript, "standin.zsh");
  // Copying a ready dump lets "compinit -C" reuse it instead of scanning fpath at start-up.
  std::filesystem::copy_file(COMPLETION_ZCOMPDUMP, sandbox.home() + "/.zcompdump");
  std::ofstream(sandbox.home() + "/.zshrc") << "PS1='tsr$ '\n"
                                               "autoload -U compinit && compinit -u -C\n"
                                               "source " << script << "\n";
  testing_support::ProcessOptions options = sandbox.Options();
  // Zsh reads .zshrc from ZDOTDIR.
  options.env["ZDOTDIR"] = sandbox.home();
  TmuxShell shell(sandbox.root(), {"zsh", "-i"}, options);
  ASSERT_TRUE(shell.started());

  // Starts from an empty prompt, types the line, presses TAB and then types a marker. It returns
  // true when the prompt line reads `expected` immediately followed by "@", and false if no fresh
  // prompt appears.
  auto tabThenMark = [&](const std::string& line, const std::string& expected) {
    if (!shell.Fresh("tsr$")) return false;
    shell.Type(line);
    shell.Keys({"Tab"});
    shell.Type("@");
    return shell.WaitFor("tsr$ " + expected + "@");
  };
  EXPECT_TRUE(tabThenMark("standin nospace ", "standin nospace key=")) << shell.Screen();
  EXPECT_TRUE(tabThenMark("standin dirs ", "standin dirs subdir/")) << shell.Screen();
  // After the error case TAB leaves the line unchanged. The next check confirms that no file
  // names, such as alpha.yaml, were listed as a fallback either.
  EXPECT_TRUE(tabThenMark("standin error ", "standin error ")) << shell.Screen();
  EXPECT_EQ(shell.Screen().find("alpha"), std::string::npos) << shell.Screen();

  // With two candidates zsh lists them below the prompt instead of inserting one. So the screen is
  // searched for alpha.yaml and subdir/, and beta.txt must be absent.
  for (const char* line : {"standin ext ", "standin exts "}) {
    ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
    shell.Type(line);
    shell.Keys({"Tab"});
    ASSERT_TRUE(shell.WaitFor("alpha.yaml")) << line << "\n" << shell.Screen();
    EXPECT_NE(shell.Screen().find("subdir/"), std::string::npos) << line << "\n" << shell.Screen();
    EXPECT_EQ(shell.Screen().find("beta.txt"), std::string::npos) << line << "\n" << shell.Screen();
  }
}

}  // namespace
