// Completion requests through the real binary, as the shell scripts make them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "golden_texts.h"

namespace {

using cli_run::ExpectRun;
using cli_run::Label;
using cli_run::Tessarow;

// One completion request: the words after the binary name, then the exact standard output and
// standard error expected. The exit status is not a field because Check demands 0 for every
// request.
struct RequestCase {
  std::vector<std::string> args;
  std::string out;
  std::string err;
};

// Every case runs in the same fresh, empty directory, so no settings file is found and no "Using
// config file:" line can appear on standard error. The expected error text is then only what the
// request itself writes.
void Check(const std::vector<RequestCase>& cases) {
  testing_support::TempDir empty;
  for (const RequestCase& c : cases) {
    // The label brackets each word, so an empty last word, as in {"__complete", ""}, still shows
    // in a failure message.
    SCOPED_TRACE(Label(c.args));
    // Status 0 holds for every case, including the error diagnostics in
    // ErrorsAreDiagnosticsWithExitZero.
    ExpectRun(Tessarow(empty, c.args), c.out, c.err, 0);
  }
}

// Candidates come one per line, optionally as name, tab, description, and end with a line of a
// colon and a number. In every case here ":4" goes with kEndedNoFileComp on standard error and
// ":0" with kEndedDefault. __completeNoDesc gives the same names without the tab and description.
TEST(CliComplete, CommandNames) {
  using golden::kEndedDefault;
  using golden::kEndedNoFileComp;
  // "help" completes command names the way the root does, and "--config x" consumes x as the
  // flag's value, so the root's candidates follow. The positional words of accounts get no
  // candidates: only ":0" and kEndedDefault.
  Check({
      {{"__complete", ""}, golden::kTopLevelCandidates + ":4\n", kEndedNoFileComp},
      {{"__completeNoDesc", "c"}, "completion\nconfigure\n:4\n", kEndedNoFileComp},
      {{"__complete", "c"},
       "completion\tgenerate the autocompletion script for the specified shell\n"
       "configure\tConfigure LDAP credentais\n:4\n",
       kEndedNoFileComp},
      {{"__complete", "__"}, ":4\n", kEndedNoFileComp},  // the request command is never offered
      {{"__complete", "x"}, ":4\n", kEndedNoFileComp},
      {{"__complete", "help", ""}, golden::kTopLevelCandidates + ":4\n", kEndedNoFileComp},
      {{"__complete", "help", "m"},
       "members\tQuery member and role information from LDAP for certain accounts\n:4\n", kEndedNoFileComp},
      {{"__complete", "help", "completion", ""},
       "bash\tgenerate the autocompletion script for bash\n"
       "fish\tgenerate the autocompletion script for fish\n"
       "powershell\tgenerate the autocompletion script for powershell\n"
       "zsh\tgenerate the autocompletion script for zsh\n:4\n",
       kEndedNoFileComp},
      {{"__complete", "help", "bogus", ""}, ":4\n", kEndedNoFileComp},
      {{"__complete", "completion", ""},
       "bash\tgenerate the autocompletion script for bash\n"
       "fish\tgenerate the autocompletion script for fish\n"
       "powershell\tgenerate the autocompletion script for powershell\n"
       "zsh\tgenerate the autocompletion script for zsh\n:4\n",
       kEndedNoFileComp},
      {{"__completeNoDesc", "completion", "p"}, "powershell\n:4\n", kEndedNoFileComp},
      {{"__complete", "completion", "bash", ""}, ":4\n", kEndedNoFileComp},
      {{"__complete", "accounts", ""}, ":0\n", kEndedDefault},
      {{"__complete", "accounts", "x", ""}, ":0\n", kEndedDefault},
      {{"__complete", "--config", "x", ""}, golden::kTopLevelCandidates + ":4\n", kEndedNoFileComp},
  });
}

TEST(CliComplete, FlagNames) {
  using golden::kEndedNoFileComp;
  // Each string holds a flag's lines in the order the binary writes them: long form first, then
  // its shorthand. The expected outputs are concatenations in that order, so a reordered flag
  // changes every case below.
  const std::string config = "--config\tconfig file (default is $HOME/config.yaml)\n";
  const std::string aws = "--aws\tQuery AWS accounts [no input]\n-a\tQuery AWS accounts [no input]\n";
  const std::string divvy = "--divvy\tQuery DivvyCloud roles [no input]\n-d\tQuery DivvyCloud roles [no input]\n";
  const std::string email =
      "--email\tEmail of user to query account info [input email]\n"
      "-e\tEmail of user to query account info [input email]\n";
  const std::string nested = "--nested\tWith -e, include groups reached through nested groups [no input]\n";
  const std::string output = "--output\tOutput format [text, json or csv]\n-o\tOutput format [text, json or csv]\n";
  // A flag already on the line drops out of the list: "-e x" removes both email lines, and "-a"
  // removes both aws lines. A "--" prefix keeps only long names, and --nested has no shorthand.
  // --config is offered for every command, and it is the only flag configure has.
  Check({
      {{"__complete", "accounts", "-"}, config + aws + divvy + email + nested + output + ":4\n", kEndedNoFileComp},
      {{"__complete", "accounts", "-e", "x", "-"}, config + aws + divvy + nested + output + ":4\n", kEndedNoFileComp},
      {{"__complete", "--config", "c.yaml", "accounts", "-a", "-"}, divvy + email + nested + output + ":4\n",
       kEndedNoFileComp},
      {{"__complete", "accounts", "--e"}, "--email\tEmail of user to query account info [input email]\n:4\n",
       kEndedNoFileComp},
      {{"__completeNoDesc", "accounts", "--"}, "--config\n--aws\n--divvy\n--email\n--nested\n--output\n:4\n", kEndedNoFileComp},
      {{"__completeNoDesc", "members", "-"}, "--config\n--aws\n-a\n--divvy\n-d\n--email\n-e\n--nested\n--output\n-o\n:4\n",
       kEndedNoFileComp},
      {{"__completeNoDesc", "configure", "-"}, "--config\n:4\n", kEndedNoFileComp},
      {{"__completeNoDesc", "-"}, "--config\n--version\n:4\n", kEndedNoFileComp},
      {{"__completeNoDesc", "completion", "zsh", "-"}, "--config\n--no-descriptions\n:4\n", kEndedNoFileComp},
  });
}

// When the word being completed is a flag's value, the output is just ":0" with kEndedDefault.
// This holds for a separate word, for "--flag=", and for a partly typed value such as "jane".
TEST(CliComplete, FlagValuesLeaveItToTheShell) {
  using golden::kEndedDefault;
  Check({
      {{"__complete", "accounts", "-e", ""}, ":0\n", kEndedDefault},
      {{"__complete", "accounts", "--email", "jane"}, ":0\n", kEndedDefault},
      {{"__complete", "accounts", "--email="}, ":0\n", kEndedDefault},
      {{"__complete", "members", "-a", ""}, ":0\n", kEndedDefault},
      {{"__complete", "--config", ""}, ":0\n", kEndedDefault},
      {{"__complete", "accounts", "--config="}, ":0\n", kEndedDefault},
      // -a of accounts is yes/no: no value follows it.
      {{"__complete", "accounts", "-a", ""}, ":0\n", kEndedDefault},
  });
}

// The report format is one of three names, whichever way the flag is written.
TEST(CliComplete, OutputFormatNames) {
  using golden::kEndedNoFileComp;
  // The prefix filters the three names: "j" leaves json and "c" leaves csv. A prefix that matches
  // none, as "x" does, leaves only ":4" and no candidates, yet it is still no error.
  Check({
      {{"__complete", "accounts", "-o", ""}, "text\njson\ncsv\n:4\n", kEndedNoFileComp},
      {{"__complete", "members", "--output", "j"}, "json\n:4\n", kEndedNoFileComp},
      {{"__complete", "accounts", "--output="}, "text\njson\ncsv\n:4\n", kEndedNoFileComp},
      {{"__complete", "members", "-a", "1", "--output=c"}, "csv\n:4\n", kEndedNoFileComp},
      {{"__completeNoDesc", "accounts", "-e", "x", "-o", "x"}, ":4\n", kEndedNoFileComp},
  });
}

// An error goes to standard error as a "[Debug] [Error]" line before kEndedDefault, and standard
// output is still ":0". An unknown command lists every word but the last in brackets. "--bogus="
// names the flag without dashes, and a finished "--bogus" word gets the flag parser's own message.
TEST(CliComplete, ErrorsAreDiagnosticsWithExitZero) {
  using golden::kEndedDefault;
  Check({
      {{"__complete", "bogus", ""}, ":0\n",
       "[Debug] [Error] Unable to find a command for arguments: [bogus]\n" + kEndedDefault},
      {{"__complete", "bogus", "more", "x"}, ":0\n",
       "[Debug] [Error] Unable to find a command for arguments: [bogus more]\n" + kEndedDefault},
      {{"__complete", "accounts", "--bogus="}, ":0\n",
       "[Debug] [Error] Subcommand 'accounts' does not support flag 'bogus'\n" + kEndedDefault},
      {{"__complete", "configure", "-e="}, ":0\n",
       "[Debug] [Error] Subcommand 'configure' does not support flag 'e'\n" + kEndedDefault},
      {{"__complete", "accounts", "--bogus", ""}, ":0\n",
       "[Debug] [Error] Error while parsing flags from args [--bogus]: unknown flag: --bogus\n" + kEndedDefault},
      {{"__complete", "accounts", "-a=maybe", ""}, ":0\n",
       "[Debug] [Error] Error while parsing flags from args [-a=maybe]: invalid argument \"maybe\" for \"-a, --aws\" "
       "flag: cannot read \"maybe\" as yes/no: invalid syntax\n" +
           kEndedDefault},
  });
}

TEST(CliComplete, ErrorsAreAppendedToTheDebugFile) {
  testing_support::TempDir dir;
  const std::string trace = dir.path() + "/trace.log";
  const auto options = cli_run::WithEnv("BASH_COMP_DEBUG_FILE", trace);
  const std::string line = "[Debug] [Error] Unable to find a command for arguments: [bogus]\n";
  ExpectRun(Tessarow(dir, {"__complete", "bogus", ""}, options), ":0\n", line + golden::kEndedDefault, 0);
  ExpectRun(Tessarow(dir, {"__completeNoDesc", "bogus", ""}, options), ":0\n", line + golden::kEndedDefault, 0);
  // Two runs, one under each request name, leave the line twice. The file is appended to, not
  // rewritten, and both request names write to it.
  EXPECT_EQ(testing_support::ReadFile(trace), line + line);
  struct stat info {};
  ASSERT_EQ(stat(trace.c_str(), &info), 0);
  // umask can only be read by setting it, so it is set to 0 and put straight back. The check holds
  // when the binary ran under this same mask.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 this expects 0644; with 077 it expects 0600 (0644 & ~077).
  EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);

  // A request without an error leaves the file alone.
  ExpectRun(Tessarow(dir, {"__complete", "x"}, options), ":4\n", golden::kEndedNoFileComp, 0);
  EXPECT_EQ(testing_support::ReadFile(trace), line + line);
}

TEST(CliComplete, DebugFileThatCannotBeOpenedIsSkipped) {
  testing_support::TempDir dir;
  const std::string line = "[Debug] [Error] Unable to find a command for arguments: [bogus]\n";
  // The three paths are inside a directory that does not exist, the temporary directory itself,
  // and an empty value. std::string() makes every element the same type, which a braced list in a
  // range-for needs in order to deduce one element type.
  for (const std::string& path : {dir.path() + "/missing/trace.log", dir.path(), std::string()}) {
    SCOPED_TRACE(path);
    // The diagnostic still reaches standard error and the exit status stays 0.
    ExpectRun(Tessarow(dir, {"__complete", "bogus", ""}, cli_run::WithEnv("BASH_COMP_DEBUG_FILE", path)), ":0\n",
              line + golden::kEndedDefault, 0);
  }
}

}  // namespace
