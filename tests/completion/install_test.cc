// "cmake --install" puts the scripts where each shell looks for completions
// shipped with a package, and the shells pick them up from there by
// themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sandbox.h"
#include "support/process.h"
#include "tmux_shell.h"

namespace {

namespace fs = std::filesystem;
using completion_testing::Lines;
using completion_testing::Sandbox;
using completion_testing::TmuxShell;
using testing_support::ReadFile;
using testing_support::RunProcess;

// Installs the build tree under `prefix`, staged below `destdir` when given.
void Install(const Sandbox& sandbox, const std::string& prefix, const std::string& destdir = "") {
  testing_support::ProcessOptions options = sandbox.Options();
  if (!destdir.empty()) options.env["DESTDIR"] = destdir;
  testing_support::ProcessResult result =
      RunProcess({CMAKE_COMMAND_PATH, "--install", TESSAROW_BUILD_DIR, "--prefix", prefix}, options);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}

std::string ScriptText(const Sandbox& sandbox, const char* shell) {
  return ReadFile(sandbox.Script(shell));
}

TEST(Install, PlacesScriptsForEachShell) {
  Sandbox sandbox;
  std::string stage = sandbox.root() + "/stage";
  ASSERT_NO_FATAL_FAILURE(Install(sandbox, "/usr", stage));
  EXPECT_TRUE(fs::is_regular_file(stage + "/usr/bin/tessarow"));
  EXPECT_EQ(ReadFile(stage + "/usr/share/bash-completion/completions/tessarow"), ScriptText(sandbox, "bash"));
  EXPECT_EQ(ReadFile(stage + "/usr/share/zsh/vendor-completions/_tessarow"), ScriptText(sandbox, "zsh"));
  EXPECT_EQ(ReadFile(stage + "/usr/share/fish/vendor_completions.d/tessarow.fish"), ScriptText(sandbox, "fish"));
  EXPECT_FALSE(ReadFile(stage + "/usr/share/bash-completion/completions/tessarow").empty());

  // Outside /usr zsh looks in site-functions.
  std::string local = sandbox.root() + "/local";
  ASSERT_NO_FATAL_FAILURE(Install(sandbox, local));
  EXPECT_EQ(ReadFile(local + "/share/zsh/site-functions/_tessarow"), ScriptText(sandbox, "zsh"));
  EXPECT_FALSE(fs::exists(local + "/share/zsh/vendor-completions"));
}

// Each shell finds the installed script on its own: bash-completion loads it
// on first use, zsh autoloads it from fpath, fish from its vendor directory.
class InstalledScripts : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Install(sandbox, prefix));
    options = sandbox.Options();
    options.env["PATH"] = prefix + "/bin:" + std::getenv("PATH");
    options.env["XDG_DATA_DIRS"] = prefix + "/share:/usr/share";
  }

  // Types `line`, TAB and a marker in `shell`; true when `expected` and the
  // marker follow the prompt.
  static bool TabThenMark(TmuxShell& shell, const std::string& line, const std::string& expected) {
    shell.Type(line);
    shell.Keys({"Tab"});
    shell.Type("@");
    return shell.WaitFor("tsr$ " + expected + "@");
  }

  Sandbox sandbox;
  std::string prefix = sandbox.root() + "/prefix";
  testing_support::ProcessOptions options;
};

TEST_F(InstalledScripts, BashLoadsItOnDemand) {
  std::string rcfile = sandbox.home() + "/bashrc";
  std::ofstream(rcfile) << "PS1='tsr$ '\nsource /usr/share/bash-completion/bash_completion\n";
  TmuxShell shell(sandbox.root(), {"bash", "--noprofile", "--rcfile", rcfile, "-i"}, options);
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
  EXPECT_TRUE(TabThenMark(shell, "tessarow ac", "tessarow accounts ")) << shell.Screen();
}

TEST_F(InstalledScripts, ZshAutoloadsItFromFpath) {
  std::ofstream(sandbox.home() + "/.zshrc") << "PS1='tsr$ '\n"
                                               "fpath=(" << prefix << "/share/zsh/site-functions $fpath)\n"
                                               "autoload -U compinit && compinit -u -D\n";
  options.env["ZDOTDIR"] = sandbox.home();
  TmuxShell shell(sandbox.root(), {"zsh", "-i"}, options);
  ASSERT_TRUE(shell.started());
  ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
  EXPECT_TRUE(TabThenMark(shell, "tessarow ac", "tessarow accounts ")) << shell.Screen();
  // The second completion runs the function that the first one defined.
  ASSERT_TRUE(shell.Fresh("tsr$")) << shell.Screen();
  EXPECT_TRUE(TabThenMark(shell, "tessarow accounts --e", "tessarow accounts --email ")) << shell.Screen();
}

TEST_F(InstalledScripts, FishFindsItInTheVendorDirectory) {
  testing_support::ProcessResult result = RunProcess({"fish", "-c", "complete -C 'tessarow ac'"}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Lines(result.out), std::vector<std::string>{"accounts\tQuery account information from LDAP"});
}

}  // namespace
