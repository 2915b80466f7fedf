// Help texts through the real binary: which text, on which stream, and that
// asking for help does not load the settings.
#include <gtest/gtest.h>

#include "cli/completion_scripts.h"
#include "cli_run.h"
#include "golden_texts.h"

namespace cli = tessarow::cli;

namespace {

using cli_run::ExpectRun;
using cli_run::Label;
using cli_run::Tessarow;

// out refers to a golden text instead of copying it; each case here binds it to one of the golden
// constants.
struct HelpCase {
  std::vector<std::string> args;
  const std::string& out;
};

// A settings file sits in the working directory: had the settings loader run,
// it would have announced it on standard error.
class CliHelp : public testing::Test {
 protected:
  // Had the settings loader run, it would write "Using config file:" to standard error, and the
  // empty expected standard error would fail.
  void SetUp() override { dir.WriteFile("config.yaml", cli_run::kPartialSettings); }
  testing_support::TempDir dir;
};

TEST_F(CliHelp, HelpFlagAndCommandsWithoutBodyWriteHelpOnly) {
  // Empty words and a lone "--config accounts" (accounts becomes the flag's value) give the root
  // help. Bundled "-ah" and extra words before -h still give the accounts help. "completion" with
  // no shell or an unknown one shows its own help, without an error.
  const std::vector<HelpCase> cases = {
      {{}, golden::kRootHelp},
      {{"-h"}, golden::kRootHelp},
      {{"--help"}, golden::kRootHelp},
      {{""}, golden::kRootHelp},
      {{"", ""}, golden::kRootHelp},
      {{"--config", "accounts"}, golden::kRootHelp},
      {{"-h", "accounts"}, golden::kRootHelp},
      {{"--help=true"}, golden::kRootHelp},
      {{"accounts", "-h"}, golden::kAccountsHelp},
      {{"accounts", "--help"}, golden::kAccountsHelp},
      {{"accounts", "-ah"}, golden::kAccountsHelp},
      {{"accounts", "-e", "x", "extra", "-h"}, golden::kAccountsHelp},
      {{"--config", "other.yaml", "accounts", "-h"}, golden::kAccountsHelp},
      {{"members", "-h"}, golden::kMembersHelp},
      {{"configure", "-h"}, golden::kConfigureHelp},
      {{"completion"}, golden::kCompletionHelp},
      {{"completion", "bogus"}, golden::kCompletionHelp},
      {{"completion", "-h"}, golden::kCompletionHelp},
      {{"completion", "bash", "-h"}, golden::kBashHelp},
      {{"completion", "zsh", "--help"}, golden::kZshHelp},
      {{"completion", "fish", "-h"}, golden::kFishHelp},
      {{"completion", "powershell", "-h"}, golden::kPowerShellHelp},
      {{"help", "-h"}, golden::kHelpHelp},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(Label(c.args));
    // Help goes to standard output only, with empty standard error and status 0.
    ExpectRun(Tessarow(dir, c.args), c.out, "", 0);
  }
}

// --version answers on the root alone, before the settings are loaded (the
// settings file would be announced), and only with the flag itself.
TEST_F(CliHelp, VersionFlagPrintsTheVersionOnly) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--version=true"}, {"--config", "other.yaml", "--version"}}) {
    SCOPED_TRACE(Label(args));
    ExpectRun(Tessarow(dir, args), golden::kVersion, "", 0);
  }
  // With -h present, help wins over --version. --version=false leaves the root with no body, so
  // its help is shown.
  ExpectRun(Tessarow(dir, {"--version", "-h"}), golden::kRootHelp, "", 0);
  ExpectRun(Tessarow(dir, {"--version=false"}), golden::kRootHelp, "", 0);
  auto accounts = Tessarow(dir, {"accounts", "--version"});
  EXPECT_EQ(accounts.status, 1);
  EXPECT_TRUE(accounts.out.empty());
  // Only the root defines --version; under accounts it is an unknown flag. Only the first line is
  // compared because the report's usage text follows it.
  EXPECT_TRUE(accounts.err.starts_with("Error: unknown flag: --version\n")) << accounts.err;
}

// Without a settings file the help command's output is the same whatever
// the settings loader does.
TEST(CliHelpCommand, ShowsTheHelpOfTheCommandNamed) {
  // The help command runs the settings loader (see
  // CliInitConfig.HelpCommandOutputFollowsTheSettingsLine), so an empty directory keeps standard
  // error empty.
  testing_support::TempDir empty;
  // Words after a known topic are ignored, and "--config x" is consumed with its value before the
  // topic "members".
  const std::vector<HelpCase> cases = {
      {{"help"}, golden::kRootHelp},
      {{"help", "accounts"}, golden::kAccountsHelp},
      {{"help", "accounts", "extra"}, golden::kAccountsHelp},
      {{"help", "members"}, golden::kMembersHelp},
      {{"help", "configure"}, golden::kConfigureHelp},
      {{"help", "completion"}, golden::kCompletionHelp},
      {{"help", "completion", "bash"}, golden::kBashHelp},
      {{"help", "help"}, golden::kHelpHelp},
      {{"help", "--config", "x", "members"}, golden::kMembersHelp},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(Label(c.args));
    ExpectRun(Tessarow(empty, c.args), c.out, "", 0);
  }
}

TEST(CliHelpCommand, UnknownTopicGoesToStandardErrorWithExitZero) {
  testing_support::TempDir empty;
  // An unknown topic writes the message and the root usage to standard error, yet exits 0.
  ExpectRun(Tessarow(empty, {"help", "bogus"}), "", "Unknown help topic [`bogus`]\n" + golden::kRootUsageWithoutHelpFlag, 0);
  ExpectRun(Tessarow(empty, {"help", "bogus", "more"}), "",
            "Unknown help topic [`bogus` `more`]\n" + golden::kRootUsageWithoutHelpFlag, 0);
  ExpectRun(Tessarow(empty, {"help", "ACCOUNTS"}), "",
            "Unknown help topic [`ACCOUNTS`]\n" + golden::kRootUsageWithoutHelpFlag, 0);
  // A word holding a backquote or a line feed is written in double quotes with escapes, so
  // "line\nend" appears as "line\\nend". A tab stays inside backquotes.
  ExpectRun(Tessarow(empty, {"help", "a`b", "tab\there", "line\nend"}), "",
            "Unknown help topic [\"a`b\" `tab\there` \"line\\nend\"]\n" + golden::kRootUsageWithoutHelpFlag, 0);
}

// A help text that cannot be written is reported, but it is still no error.
TEST(CliHelpWriteFailure, IsReportedWithExitZero) {
  testing_support::TempDir empty;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--help"}, {"help", "accounts"}}) {
    SCOPED_TRACE(Label(args));
    // The sh script uses $1 as the directory, shifts it away, and runs the rest with standard
    // output sent to /dev/full, where every write fails with "No space left on device". The "sh"
    // word fills $0.
    std::vector<std::string> command = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\" > /dev/full", "sh",
                                        empty.path(), TESSAROW_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    // The failed write is reported on standard error, but the status stays 0.
    ExpectRun(testing_support::RunProcess(command, cli_run::CleanEnvironment()), "",
              "write /dev/stdout: No space left on device\n", 0);
  }
}

// Standard output is a pipe nobody reads any more.
testing_support::ProcessResult RunIntoClosedPipe(const testing_support::TempDir& dir,
                                                 const std::vector<std::string>& args) {
  // The read end is closed before the binary starts, so its first write to standard output meets a
  // pipe with no reader. A child killed by a signal gets a negative return code, which becomes 128
  // plus the signal number: 128 - (-13) = 141 for SIGPIPE. So a signal death cannot pass for
  // status 0 or 1.
  std::vector<std::string> command = {
      "python3", "-c",
      "import os, subprocess, sys\n"
      "r, w = os.pipe()\n"
      "os.close(r)\n"
      "p = subprocess.run(sys.argv[2:], stdout=w, stderr=subprocess.PIPE, cwd=sys.argv[1])\n"
      "sys.stderr.buffer.write(p.stderr)\n"
      "sys.exit(p.returncode if p.returncode >= 0 else 128 - p.returncode)\n",
      dir.path(), TESSAROW_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  return testing_support::RunProcess(command, cli_run::CleanEnvironment());
}

TEST(CliHelpWriteFailure, ReaderGoneIsAFailedWriteNotASignal) {
  testing_support::TempDir empty;
  // For help the failed write is only reported, with status 0.
  ExpectRun(RunIntoClosedPipe(empty, {"-h"}), "", "write /dev/stdout: Broken pipe\n", 0);
  // A failed write of a completion script is a full error report with usage, and status 1.
  ExpectRun(RunIntoClosedPipe(empty, {"completion", "fish"}), "",
            golden::ReportB("write /dev/stdout: Broken pipe",
                            "Usage:\n  tessarow completion fish [flags]\n\n" + golden::ShellFlags("fish")),
            1);
  // For a completion request the failed write of candidates is not reported at all; only the
  // ending line appears.
  ExpectRun(RunIntoClosedPipe(empty, {"__complete", ""}), "", golden::kEndedNoFileComp, 0);
}

TEST(CliCompletionScripts, WrittenForTheRootNameWithOrWithoutDescriptions) {
  testing_support::TempDir empty;
  ExpectRun(Tessarow(empty, {"completion", "bash"}), cli::BashCompletionScript("tessarow", true), "", 0);
  ExpectRun(Tessarow(empty, {"completion", "zsh"}), cli::ZshCompletionScript("tessarow", true), "", 0);
  ExpectRun(Tessarow(empty, {"completion", "fish"}), cli::FishCompletionScript("tessarow", true), "", 0);
  ExpectRun(Tessarow(empty, {"completion", "powershell"}), cli::PowerShellCompletionScript("tessarow", true), "", 0);
  ExpectRun(Tessarow(empty, {"completion", "bash", "--no-descriptions"}), cli::BashCompletionScript("tessarow", false), "",
            0);
  ExpectRun(Tessarow(empty, {"completion", "zsh", "--no-descriptions"}), cli::ZshCompletionScript("tessarow", false), "", 0);
  // "--config x" between "completion" and "fish" is consumed as a flag value, so fish is still the
  // shell.
  ExpectRun(Tessarow(empty, {"completion", "--config", "x", "fish", "--no-descriptions=true"}),
            cli::FishCompletionScript("tessarow", false), "", 0);
  ExpectRun(Tessarow(empty, {"completion", "powershell", "--no-descriptions=false"}),
            cli::PowerShellCompletionScript("tessarow", true), "", 0);
}

TEST(CliCompletionScripts, NoDescriptionsAsksWithTheOtherRequestName) {
  testing_support::TempDir empty;
  const std::string with = Tessarow(empty, {"completion", "zsh"}).out;
  const std::string without = Tessarow(empty, {"completion", "zsh", "--no-descriptions"}).out;
  EXPECT_TRUE(with.starts_with("#compdef _tessarow tessarow\n"));
  EXPECT_NE(with.find("__complete"), std::string::npos);
  // find("__complete") would also match inside "__completeNoDesc", so the script with descriptions
  // is also checked for having no "__completeNoDesc" at all.
  EXPECT_EQ(with.find("__completeNoDesc"), std::string::npos);
  EXPECT_NE(without.find("__completeNoDesc"), std::string::npos);
}

TEST(CliCompletionScripts, FailedWriteIsAnErrorReport) {
  testing_support::TempDir empty;
  // Unlike a help text, a script that cannot be written is an error: report B with the bash usage,
  // and status 1.
  ExpectRun(testing_support::RunProcess({"sh", "-c", "cd \"$1\" && exec \"$2\" completion bash > /dev/full", "sh",
                                         empty.path(), TESSAROW_BINARY},
                                        cli_run::CleanEnvironment()),
            "", golden::ReportB("write /dev/stdout: No space left on device", golden::kBashUsage), 1);
}

}  // namespace
