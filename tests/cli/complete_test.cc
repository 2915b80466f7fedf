/*
 * Tests shell completion in two halves: AnswerCompletionRequest takes the words typed so far, the
 * last being the word at the cursor, and returns candidates, a directive and an optional error;
 * WriteCompletionAnswer prints that answer for the shell script. Check builds a fresh test tree
 * for each case, so the rule it sets on `beta` starts over every time. In the tables, directive 4
 * is the no-file-names bit, and 0 is the default that leaves file names to the shell, as the
 * output tests' names show.
 */
#include "cli/complete.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture.h"
#include "cli/completion_request.h"
#include "cli/help_command.h"
#include "test_tree.h"

namespace cli = tessarow::cli;

namespace {

// One request: the words typed, with the cursor word last, and the whole answer expected for them.
struct AnswerCase {
  std::vector<std::string> words;
  std::vector<std::string> candidates;
  // The directive as a bit set, compared whole rather than bit by bit.
  int directive;
  std::string error{};  // empty: none
};

// The test tree with the completion rule of a command that takes no words on
// `beta`.
void Check(const AnswerCase& c) {
  cli_test::TestTree tree;
  // Only `beta` gets a rule, so its cases answer 4 with no candidates, while `alpha` and the
  // group's leaves, which have none, answer 0.
  tree.beta.completeArgs = cli::CompleteNothing;
  const cli::CompletionAnswer answer = cli::AnswerCompletionRequest(tree.root, c.words);
  std::string label;
  // Each word is bracketed in the label so that empty words still show in a failure message.
  for (const std::string& w : c.words) label += "[" + w + "]";
  EXPECT_EQ(answer.completions.candidates, c.candidates) << label;
  EXPECT_EQ(answer.completions.directive, c.directive) << label;
  // value_or turns no error into the empty string, which matches the case's default.
  EXPECT_EQ(answer.error.value_or(""), c.error) << label;
}

TEST(CompletionAnswer, CommandNames) {
  // A candidate is the name, a tab, then the short description, and names are offered only while
  // the cursor word could still be a subcommand; for example `b` keeps beta and broken.
  const std::vector<AnswerCase> cases = {
      {{""}, {"alpha\tFirst command", "beta\tSecond command", "broken\tFails", "group\tA group of commands"}, 4},
      {{"b"}, {"beta\tSecond command", "broken\tFails"}, 4},
      {{"x"}, {}, 4},
      {{"group", ""}, {"leaf\tA leaf", "other\tAnother leaf"}, 4},
      {{"--config", "f", "group", "l"}, {"leaf\tA leaf"}, 4},
      {{"group", "--config", "f", "o"}, {"other\tAnother leaf"}, 4},  // inherited flags do not count
      // No names once the command got a positional word or one of its own flags.
      {{"group", "x", ""}, {}, 0},
      {{"group", "-a", ""}, {}, 0},
      {{"group", "--all=false", ""}, {}, 0},
      {{"alpha", ""}, {}, 0},
      {{"beta", ""}, {}, 4},           // its own rule: nothing, and no file names
      {{"beta", "x", ""}, {}, 4},
      {{"group", "leaf", ""}, {}, 0},
  };
  for (const AnswerCase& c : cases) Check(c);
}

TEST(CompletionAnswer, FlagNames) {
  // A short form follows its long form; `-` offers both, `--` only the long ones, and flags
  // already set are dropped, even inside a cluster like -vq.
  const std::vector<AnswerCase> cases = {
      {{"alpha", "-"},
       {"--config\tsettings file", "--name\tname to use", "-n\tname to use", "--quick\tbe quick", "-q\tbe quick",
        "--verbose\tsay more", "-v\tsay more"},
       4},
      {{"alpha", "--"}, {"--config\tsettings file", "--name\tname to use", "--quick\tbe quick", "--verbose\tsay more"}, 4},
      {{"alpha", "--v"}, {"--verbose\tsay more"}, 4},
      {{"alpha", "-v"}, {"-v\tsay more"}, 4},
      {{"alpha", "--x"}, {}, 4},
      // Flags already on the line are left out.
      {{"--config", "f", "alpha", "-v", "-n", "x", "-"}, {"--quick\tbe quick", "-q\tbe quick"}, 4},
      {{"alpha", "-vq", "--"}, {"--config\tsettings file", "--name\tname to use"}, 4},
      {{"-"}, {"--config\tsettings file"}, 4},  // the help flag is not registered
      {{"group", "other", "-"}, {"--config\tsettings file", "--level\thow deep"}, 4},
  };
  for (const AnswerCase& c : cases) Check(c);
}

TEST(CompletionAnswer, FlagValuesFallBackToFileNames) {
  // Every case ends on a word that wants a value, given as the next word or after `=`, attached
  // short forms such as -vn= included; with no rule for values, the answer is 0 with no
  // candidates.
  const std::vector<AnswerCase> cases = {
      {{"alpha", "-n", ""}, {}, 0},
      {{"alpha", "--name", "x"}, {}, 0},
      {{"alpha", "--name="}, {}, 0},
      {{"alpha", "-n=ja"}, {}, 0},
      {{"alpha", "-vn="}, {}, 0},
      {{"alpha", "--verbose="}, {}, 0},
      {{"--config", ""}, {}, 0},
      {{"group", "other", "--level", ""}, {}, 0},
      // A yes/no flag before the cursor wants no value.
      {{"alpha", "-v", ""}, {}, 0},
      {{"group", "--all", ""}, {}, 0},
  };
  for (const AnswerCase& c : cases) Check(c);
}

TEST(CompletionAnswer, Errors) {
  // Errors answer 0 with no candidates. The message quotes only the words before the cursor, so [x
  // y z] reports [x y], and a flag parse error quotes just the flag words.
  const std::vector<AnswerCase> cases = {
      {{"bogus", ""}, {}, 0, "Unable to find a command for arguments: [bogus]"},
      {{"x", "y", "z"}, {}, 0, "Unable to find a command for arguments: [x y]"},
      {{"alpha", "--nope="}, {}, 0, "Subcommand 'alpha' does not support flag 'nope'"},
      {{"alpha", "-z=1"}, {}, 0, "Subcommand 'alpha' does not support flag 'z'"},
      {{"alpha", "--=x"}, {}, 0, "Subcommand 'alpha' does not support flag ''"},
      {{"group", "-h", ""}, {}, 0,
       "Error while parsing flags from args [-h]: unknown shorthand flag: 'h' in -h"},
      {{"alpha", "--nope", ""}, {}, 0, "Error while parsing flags from args [--nope]: unknown flag: --nope"},
      {{"alpha", "-n", "-"}, {}, 0, "Error while parsing flags from args [-n]: flag needs an argument: 'n' in -n"},
      {{"alpha", "--verbose=maybe", ""}, {}, 0,
       "Error while parsing flags from args [--verbose=maybe]: invalid argument \"maybe\" for \"-v, --verbose\" "
       "flag: cannot read \"maybe\" as yes/no: invalid syntax"},
  };
  for (const AnswerCase& c : cases) Check(c);
}

TEST(CompletionAnswer, AfterDoubleDashNoFlagIsCompleted) {
  // After `--` every word is positional: `-` gets nothing, an empty word still gets subcommand
  // names, and words that look like flags are neither offered nor parsed.
  const std::vector<AnswerCase> cases = {
      {{"group", "--", "-"}, {}, 4},
      {{"group", "--", ""}, {"leaf\tA leaf", "other\tAnother leaf"}, 4},
      {{"group", "--", "x", ""}, {}, 0},
      {{"alpha", "--", "--nope="}, {}, 0},  // the unknown flag is no error here
      {{"alpha", "--", "-n", ""}, {}, 0},
  };
  for (const AnswerCase& c : cases) Check(c);
}

TEST(CompletionAnswer, HelpRuleOffersCommandsOfTheWordsSoFar) {
  // The tree is built once here because the cases only read it.
  cli_test::TestTree tree;
  // The help command brings its own rule: the words after `help` are read as a command path, and
  // that command's children are offered; a leaf or an unknown path yields nothing with directive
  // 4.
  cli::AddHelpCommand(tree.root);
  const std::vector<AnswerCase> cases = {
      {{"help", ""},
       {"alpha\tFirst command", "beta\tSecond command", "broken\tFails", "group\tA group of commands",
        "help\tHelp about any command"},
       4},
      {{"help", "group", ""}, {"leaf\tA leaf", "other\tAnother leaf"}, 4},
      {{"help", "group", "o"}, {"other\tAnother leaf"}, 4},
      {{"help", "alpha", ""}, {}, 4},
      {{"help", "bogus", ""}, {}, 4},
  };
  for (const AnswerCase& c : cases) {
    const cli::CompletionAnswer answer = cli::AnswerCompletionRequest(tree.root, c.words);
    // Only the second word labels a failure, since every case begins with help.
    EXPECT_EQ(answer.completions.candidates, c.candidates) << c.words[1];
    EXPECT_EQ(answer.completions.directive, c.directive) << c.words[1];
  }
}

// Writes the answer through the request body of a command called `name`.
std::pair<std::string, std::string> WriteThrough(const std::string& name, const cli::CompletionAnswer& answer) {
  // The capture wraps only the write, so out and err hold just its output; descriptions are
  // printed unless the name is the NoDesc one.
  cli_test::OutputCapture capture;
  cli::WriteCompletionAnswer(answer, name != "__completeNoDesc");
  return {capture.out(), capture.err()};
}

TEST(CompletionOutput, CandidatesOneLineEachTrimmed) {
  cli::CompletionAnswer answer;
  // Each candidate is trimmed of surrounding spaces and cut at its first newline, so
  // `two\tlines\nof text` keeps `two\tlines` and a lone newline becomes an empty line; the
  // directive comes last on its own line, after a colon.
  answer.completions = {{"plain", "word\tits description", "  spaced\t desc  ", "two\tlines\nof text", "\n"}, 4};
  auto [out, err] = WriteThrough("__complete", answer);
  EXPECT_EQ(out, "plain\nword\tits description\nspaced\t desc\ntwo\tlines\n\n:4\n");
  // The directive's name goes to standard error, apart from the lines the script reads.
  EXPECT_EQ(err, "Completion ended with directive: ShellCompDirectiveNoFileComp\n");
  // Without descriptions, everything from the tab on is dropped.
  std::tie(out, err) = WriteThrough("__completeNoDesc", answer);
  EXPECT_EQ(out, "plain\nword\nspaced\ntwo\n\n:4\n");
}

TEST(CompletionOutput, ErrorGoesToStandardErrorAndDebugFile) {
  char dir[] = "/tmp/cli-complete-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/trace";
  // The debug file comes from this environment variable, set only around the two writes.
  setenv("BASH_COMP_DEBUG_FILE", path.c_str(), 1);
  cli::CompletionAnswer answer;
  answer.error = "it broke";
  auto [out, err] = WriteThrough("__complete", answer);
  // The second write must append, so the file holds the error line twice.
  std::tie(out, err) = WriteThrough("__complete", answer);  // appends
  unsetenv("BASH_COMP_DEBUG_FILE");
  // The streams compared are from the second write alone; an error answer has no candidates and
  // directive 0.
  EXPECT_EQ(out, ":0\n");
  EXPECT_EQ(err, "[Debug] [Error] it broke\nCompletion ended with directive: ShellCompDirectiveDefault\n");
  FILE* file = fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[256] = {};
  size_t n = fread(buffer, 1, sizeof buffer - 1, file);
  fclose(file);
  EXPECT_EQ(std::string(buffer, n), "[Debug] [Error] it broke\n[Debug] [Error] it broke\n");
  // The file goes first so that rmdir finds the directory empty.
  remove(path.c_str());
  rmdir(dir);
}

}  // namespace
