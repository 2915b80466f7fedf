// "cmake --install" puts the scripts where each shell looks for completions
// shipped with a package, the man page and the documents where GNU's
// directory names say, and the shells pick the scripts up from there by
// themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sandbox.h"
#include "shell_drivers.h"
#include "support/overlay_mount.h"
#include "support/process.h"
#include "tmux_shell.h"

namespace {

namespace fs = std::filesystem;
using completion_testing::FindsTheScript;
using completion_testing::Lines;
using completion_testing::Shell;
using completion_testing::Sandbox;
using completion_testing::TmuxShell;
using testing_support::ReadFile;
using testing_support::RunProcess;

// Installs the build tree under `prefix`, staged below `destdir` when given.
void Install(const Sandbox& sandbox, const std::string& prefix, const std::string& destdir = "",
             bool strip = false) {
  testing_support::ProcessOptions options = sandbox.Options();
  if (!destdir.empty()) options.env["DESTDIR"] = destdir;
  std::vector<std::string> command{CMAKE_COMMAND_PATH, "--install", TESSAROW_BUILD_DIR, "--prefix", prefix};
  if (strip) command.push_back("--strip");
  testing_support::ProcessResult result = RunProcess(command, options);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}

// The section names of an ELF file.
std::string Sections(const std::string& file) {
  testing_support::ProcessResult result = RunProcess({"readelf", "--section-headers", "--wide", file});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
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
  EXPECT_EQ(ReadFile(stage + "/usr/share/man/man1/tessarow.1.gz"), ReadFile(TESSAROW_BUILD_DIR "/doc/tessarow.1.gz"));
  EXPECT_EQ(ReadFile(stage + "/usr/share/doc/tessarow/changelog.gz"), ReadFile(TESSAROW_BUILD_DIR "/doc/changelog.gz"));
  EXPECT_EQ(ReadFile(stage + "/usr/share/doc/tessarow/copyright"), ReadFile(TESSAROW_SOURCE_DIR "/packaging/copyright"));

  // Outside /usr zsh looks in site-functions.
  std::string local = sandbox.root() + "/local";
  ASSERT_NO_FATAL_FAILURE(Install(sandbox, local));
  EXPECT_EQ(ReadFile(local + "/share/zsh/site-functions/_tessarow"), ScriptText(sandbox, "zsh"));
  EXPECT_FALSE(fs::exists(local + "/share/zsh/vendor-completions"));
}

TEST(Install, StripLeavesNoSymbols) {
  Sandbox sandbox;
  std::string plain = sandbox.root() + "/plain", stripped = sandbox.root() + "/stripped";
  ASSERT_NO_FATAL_FAILURE(Install(sandbox, plain));
  ASSERT_NO_FATAL_FAILURE(Install(sandbox, stripped, "", true));
  EXPECT_NE(Sections(plain + "/bin/tessarow").find(".symtab"), std::string::npos);
  std::string sections = Sections(stripped + "/bin/tessarow");
  EXPECT_EQ(sections.find(".symtab"), std::string::npos) << sections;
  EXPECT_EQ(sections.find(".debug_"), std::string::npos) << sections;
  EXPECT_LT(fs::file_size(stripped + "/bin/tessarow"), fs::file_size(plain + "/bin/tessarow"));
}

// The README's table "Completion after installing", for the prefixes other
// than the package's: each shell finds the script installed under the prefix
// by itself, or only once the one line that the table gives is added to its
// start-up file.
struct PrefixCase {
  const char* prefix;  // "/usr/local", or "~/.local" for the home directory's
  Shell shell;
  const char* line;  // what the table says to add; empty: works at once
};

const PrefixCase kPrefixCases[] = {
    {"/usr/local", Shell::kBash, ""},
    {"/usr/local", Shell::kZsh, ""},
    {"/usr/local", Shell::kFish, "set -p fish_complete_path /usr/local/share/fish/vendor_completions.d\n"},
    {"~/.local", Shell::kBash, ""},
    {"~/.local", Shell::kZsh, "fpath=(~/.local/share/zsh/site-functions $fpath)\n"},
    {"~/.local", Shell::kFish, ""},
};

void PrintTo(const PrefixCase& param, std::ostream* out) { *out << param.prefix << " " << static_cast<int>(param.shell); }

class PrefixInstall : public testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixInstall, ShellFindsTheScriptAsTheReadmeSays) {
  const PrefixCase& param = GetParam();
  Sandbox sandbox;
  testing_support::ProcessOptions options = sandbox.Options();
  std::string prefix = param.prefix;
  std::optional<testing_support::OverlayMount> overlay;
  if (prefix == "~/.local") {
    prefix = sandbox.home() + "/.local";
    ASSERT_NO_FATAL_FAILURE(Install(sandbox, prefix));
  } else {
    // The machine's own /usr/local with this installation added.
    std::string stage = sandbox.root() + "/stage";
    ASSERT_NO_FATAL_FAILURE(Install(sandbox, prefix, stage));
    overlay.emplace(stage + prefix, prefix);
    if (overlay->failure()) GTEST_SKIP() << *overlay->failure();
  }
  // The installed program, not the build tree's, answers the requests.
  options.env["PATH"] = prefix + "/bin:/usr/bin:/bin";
  if (*param.line == '\0') {
    EXPECT_TRUE(FindsTheScript(param.shell, "", options));
  } else {
    EXPECT_FALSE(FindsTheScript(param.shell, "", options)) << "works without the line";
    EXPECT_TRUE(FindsTheScript(param.shell, param.line, options));
  }
}

std::string CaseName(const testing::TestParamInfo<PrefixCase>& info) {
  static const char* const kShells[] = {"Bash", "Zsh", "Fish"};
  std::string prefix = std::string(info.param.prefix) == "/usr/local" ? "UsrLocal" : "HomeLocal";
  return prefix + kShells[static_cast<int>(info.param.shell)];
}

INSTANTIATE_TEST_SUITE_P(Readme, PrefixInstall, testing::ValuesIn(kPrefixCases), CaseName);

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
