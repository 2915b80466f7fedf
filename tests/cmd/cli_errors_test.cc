// Command-line errors through the real binary: the two report kinds, byte for
// byte, with exit status 1, and nothing on standard output.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "golden_texts.h"

namespace {

using cli_run::ExpectRun;
using cli_run::Label;
using cli_run::Tessarow;

struct ErrorCase {
  std::vector<std::string> args;
  std::string err;
};

// The settings file in the working directory shows that none of these runs
// reached the settings loader.
class CliErrors : public testing::Test {
 protected:
  void SetUp() override { dir.WriteFile("config.yaml", cli_run::kPartialSettings); }
  void Check(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(Label(c.args));
      ExpectRun(Tessarow(dir, c.args), "", c.err, 1);
    }
  }
  testing_support::TempDir dir;
};

TEST_F(CliErrors, UnknownCommandAtTheRoot) {
  using golden::ReportA;
  using golden::UnknownRootCommand;
  Check({
      {{"bogus"}, ReportA(UnknownRootCommand("\"bogus\""))},
      {{"acounts"}, ReportA(UnknownRootCommand("\"acounts\"", "\taccounts\n"))},
      {{"co"}, ReportA(UnknownRootCommand("\"co\"", "\tconfigure\n\tcompletion\n"))},
      {{"ACCOUNTS"}, ReportA(UnknownRootCommand("\"ACCOUNTS\"", "\taccounts\n"))},
      {{"Help"}, ReportA(UnknownRootCommand("\"Help\""))},
      {{"hlp"}, ReportA(UnknownRootCommand("\"hlp\""))},
      {{"membres"}, ReportA(UnknownRootCommand("\"membres\"", "\tmembers\n"))},
      {{"c"}, ReportA(UnknownRootCommand("\"c\"", "\tconfigure\n\tcompletion\n"))},
      {{"extra", "accounts"}, ReportA(UnknownRootCommand("\"extra\""))},
      {{"-a", "x", "bogus"}, ReportA(UnknownRootCommand("\"bogus\""))},
      {{"__completeNoDes"}, ReportA(UnknownRootCommand("\"__completeNoDes\""))},
      {{"__complete_"}, ReportA(UnknownRootCommand("\"__complete_\""))},
  });
}

TEST_F(CliErrors, FlagErrorsShowTheCommandsUsage) {
  using golden::kAccountsUsage;
  using golden::ReportB;
  Check({
      {{"accounts", "--bogus"}, ReportB("unknown flag: --bogus", kAccountsUsage)},
      {{"accounts", "-e"}, ReportB("flag needs an argument: 'e' in -e", kAccountsUsage)},
      {{"accounts", "-ae"}, ReportB("flag needs an argument: 'e' in -e", kAccountsUsage)},
      {{"accounts", "--email"}, ReportB("flag needs an argument: --email", kAccountsUsage)},
      {{"accounts", "-x"}, ReportB("unknown shorthand flag: 'x' in -x", kAccountsUsage)},
      {{"accounts", "-adx"}, ReportB("unknown shorthand flag: 'x' in -x", kAccountsUsage)},
      {{"accounts", "---email"}, ReportB("bad flag syntax: ---email", kAccountsUsage)},
      {{"accounts", "--=value"}, ReportB("bad flag syntax: --=value", kAccountsUsage)},
      {{"accounts", "--aws=maybe"},
       ReportB("invalid argument \"maybe\" for \"-a, --aws\" flag: cannot read \"maybe\" as yes/no: invalid syntax",
               kAccountsUsage)},
      {{"accounts", "-a=yes"},
       ReportB("invalid argument \"yes\" for \"-a, --aws\" flag: cannot read \"yes\" as yes/no: invalid syntax",
               kAccountsUsage)},
      // The flags of one command do not exist for another.
      {{"configure", "-e", "x"}, ReportB("unknown shorthand flag: 'e' in -e", golden::kConfigureUsage)},
      {{"completion", "bash", "-x"}, ReportB("unknown shorthand flag: 'x' in -x", golden::kBashUsage)},
      {{"completion", "bash", "--no-descriptions=2"},
       ReportB("invalid argument \"2\" for \"--no-descriptions\" flag: cannot read \"2\" as yes/no: invalid syntax",
               golden::kBashUsage)},
      // The root's flags are parsed too when it is about to show its help.
      {{"--bogus"}, ReportB("unknown flag: --bogus", golden::kRootUsage)},
      {{"--config"}, ReportB("flag needs an argument: --config", golden::kRootUsage)},
      {{"-x"}, ReportB("unknown shorthand flag: 'x' in -x", golden::kRootUsage)},
  });
}

// Argument rules are checked after the settings loader, so these run without
// a settings file in the working directory.
TEST(CliArgumentRules, WordsAfterAShellAndARequestWithoutWords) {
  testing_support::TempDir empty;
  ExpectRun(Tessarow(empty, {"completion", "bash", "extra"}), "",
            golden::ReportB("unknown command \"extra\" for \"tessarow completion bash\"", golden::kBashUsage), 1);
  ExpectRun(Tessarow(empty, {"completion", "powershell", "a", "b"}), "",
            golden::ReportB("unknown command \"a\" for \"tessarow completion powershell\"",
                            "Usage:\n  tessarow completion powershell [flags]\n\n" + golden::ShellFlags("powershell")),
            1);
  ExpectRun(Tessarow(empty, {"__complete"}), "",
            golden::ReportB("requires at least 1 arg(s), only received 0", golden::kCompleteRequestUsage), 1);
  ExpectRun(Tessarow(empty, {"__completeNoDesc"}), "",
            golden::ReportB("requires at least 1 arg(s), only received 0", golden::kCompleteRequestUsage), 1);
}

}  // namespace

namespace {

// The report commands take no positional words and ignore any they are given:
// the run is the same as without them.
TEST(CliExtraWords, AreIgnoredByTheReportCommands) {
  testing_support::TempDir dir;
  dir.WriteFile("config.yaml", cli_run::kPartialSettings);
  for (const auto& [plain, extra] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{"accounts", "-a"}, {"accounts", "extra", "-a", "words"}},
           {{"accounts", "-a"}, {"accounts", "-a", "false"}},
           {{"members", "-d"}, {"members", "x", "-d", "y", ""}},
       }) {
    SCOPED_TRACE(Label(extra));
    const auto expected = Tessarow(dir, plain);
    ExpectRun(Tessarow(dir, extra), expected.out, expected.err, expected.status);
    EXPECT_EQ(expected.status, 1);  // the credential gate's: the file lacks two settings
  }
}

}  // namespace
