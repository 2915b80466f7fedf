// When the settings loader runs: right before a command body, never for a
// help request or a command line that fails to parse. A settings file in the
// working directory makes it visible ("Using config file:" on standard error).
#include <gtest/gtest.h>

#include "cli_run.h"
#include "golden_texts.h"

namespace {

using cli_run::ExpectRun;
using cli_run::Label;
using cli_run::Tessarow;

// config.yaml is found by default and other.yaml is named by --config, so the settings line shows
// which of the two was loaded.
class CliInitConfig : public testing::Test {
 protected:
  void SetUp() override {
    dir.WriteFile("config.yaml", cli_run::kPartialSettings);
    dir.WriteFile("other.yaml", cli_run::kPartialSettings);
  }
  testing_support::TempDir dir;
};

TEST_F(CliInitConfig, DoesNotRunForHelpOrFailedCommandLines) {
  // These cover help requests, "--config accounts" (accounts is taken as the file name, so root
  // help follows), flag errors, an unknown command, and "completion" without a shell that it
  // knows.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"-h"},
           {"--config", "accounts"},
           {"accounts", "-h"},
           {"accounts", "--bogus"},
           {"accounts", "-e"},
           {"configure", "--help"},
           {"bogus"},
           {"completion"},
           {"completion", "bogus"},
           {"completion", "bash", "-h"},
       }) {
    SCOPED_TRACE(Label(args));
    // Only the settings line's absence is checked here; the output and status are covered in the
    // help and error tests.
    EXPECT_EQ(Tessarow(dir, args).err.find("Using config file:"), std::string::npos);
  }
}

// The report commands then stop at the credential gate (the file lacks two
// settings), with exit status 1.
TEST_F(CliInitConfig, RunsBeforeEveryBody) {
  // Help, completion scripts and completion requests also load the settings first, yet still exit
  // 0. Only the report commands stop at the gate.
  for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"accounts"}, 1},
           {{"accounts", "-a", "extra", "words"}, 1},
           {{"members", "-d"}, 1},
           {{"help"}, 0},
           {{"help", "accounts"}, 0},
           {{"completion", "fish"}, 0},
           {{"__complete", ""}, 0},
       }) {
    SCOPED_TRACE(Label(args));
    const auto result = Tessarow(dir, args);
    // starts_with requires the settings line to come before anything else on standard error.
    EXPECT_TRUE(result.err.starts_with(golden::kUsingConfigYaml)) << result.err;
    EXPECT_EQ(result.status, status);
  }
}

TEST_F(CliInitConfig, RunsBeforeTheArgumentRuleIsChecked) {
  // The settings line comes before the argument-rule error, so the loader runs before the rule is
  // checked.
  ExpectRun(Tessarow(dir, {"completion", "zsh", "extra"}), "",
            golden::kUsingConfigYaml +
                golden::ReportB("unknown command \"extra\" for \"tessarow completion zsh\"",
                                "Usage:\n  tessarow completion zsh [flags]\n\n" + golden::ShellFlags("zsh")),
            1);
  ExpectRun(Tessarow(dir, {"__complete"}), "",
            golden::kUsingConfigYaml +
                golden::ReportB("requires at least 1 arg(s), only received 0", golden::kCompleteRequestUsage),
            1);
}

TEST_F(CliInitConfig, HelpCommandOutputFollowsTheSettingsLine) {
  ExpectRun(Tessarow(dir, {"help"}), golden::kRootHelp, golden::kUsingConfigYaml, 0);
  ExpectRun(Tessarow(dir, {"help", "members"}), golden::kMembersHelp, golden::kUsingConfigYaml, 0);
  ExpectRun(Tessarow(dir, {"help", "bogus"}), "",
            golden::kUsingConfigYaml + "Unknown help topic [`bogus`]\n" + golden::kRootUsageWithoutHelpFlag, 0);
  // Even a completion diagnostic comes after the settings line.
  ExpectRun(Tessarow(dir, {"__complete", "bogus", ""}), ":0\n",
            golden::kUsingConfigYaml + "[Debug] [Error] Unable to find a command for arguments: [bogus]\n" +
                golden::kEndedDefault,
            0);
}

TEST_F(CliInitConfig, ConfigFlagIsReadWhereverItStands) {
  // --config is honoured before the command, after the command's flags, in "=" form, and after
  // "help".
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--config", "other.yaml", "accounts", "-a"},
           {"accounts", "-a", "--config", "other.yaml"},
           {"accounts", "--config=other.yaml", "-a"},
           {"help", "--config", "other.yaml"},
       }) {
    SCOPED_TRACE(Label(args));
    EXPECT_TRUE(Tessarow(dir, args).err.starts_with("Using config file: other.yaml\n"));
  }
}

}  // namespace
