/*
 * Runs Execute over the test tree plus the built-in help, completion and request commands,
 * capturing both output streams. It checks which runs call initializers, that no run changes the
 * tree, what each outcome writes and to which stream, and that megabyte words pass through whole.
 * Most checks build a fresh DispatchTree; the initializer is registered once for the whole process
 * and counted through a shared counter.
 */
#include "cli/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "cli/complete.h"
#include "cli/completion_request.h"
#include "cli/help_command.h"
#include "cli/initializers.h"
#include "test_tree.h"

namespace cli = tessarow::cli;

namespace {

// The registered initializer; each call raises the counter that the cases compare with 0 or 1.
void CountRun() { ++cli_test::initializerRuns; }

// The test tree with the built-in commands, added once as a program builds
// its tree: `help`, a `completion` family of one shell, and the request
// command.
struct DispatchTree : cli_test::TestTree {
  DispatchTree() {
    cli::AddHelpCommand(root);
    cli::Command& completion =
        cli::AddCommand(root, {.use = "completion", .shortDesc = "scripts", .args = cli::ArgRule::kNoArgs});
    cli::AddCommand(
        completion,
        {.use = "sh", .shortDesc = "script for sh", .run = cli_test::RecordBody, .args = cli::ArgRule::kNoArgs});
    // Added last, so request() finds it as the root's final child.
    cli::AddCompletionRequestCommand(root);
  }
  // Relies on the request command staying last, which a test checks after each run.
  cli::Command& request() { return *root.children.back(); }
};

// Runs the test tree on `words`, capturing both streams.
struct RunResult {
  // What Execute returned; its error text is the message without the `Error: ` prefix written to
  // standard error.
  std::expected<void, cli::Error> result;
  std::string out;
  std::string err;
};

RunResult Execute(DispatchTree& tree, std::vector<std::string> words) {
  // Initializers are added globally and none is removed here, so this flag keeps repeated calls
  // from adding CountRun again and counting one run several times.
  static bool registered = false;
  if (!registered) cli::AddInitializer(CountRun);
  registered = true;
  cli_test::OutputCapture capture;
  // Execute runs while the capture is live; reading out() and err() then restores the real
  // streams.
  RunResult run{cli::Execute(tree.root, words), "", ""};
  run.out = capture.out();
  run.err = capture.err();
  return run;
}

std::vector<std::string> ChildNames(const cli::Command& command) {
  std::vector<std::string> names;
  for (const auto& child : command.children) names.emplace_back(child->Name());
  return names;
}

// Whether the initializer ran, and how each run ended.
struct InitCase {
  // initialized: whether the initializer ran exactly once; fails: whether Execute returned an
  // error.
  std::vector<std::string> words;
  bool initialized;
  bool fails;
};

TEST(Execute, InitializersRunRightBeforeABodyOnly) {
  // Initializers run only just before a body: help text, parse failures and unknown commands skip
  // them, and the argument rule is checked afterwards, so `completion sh extra` counts a run yet
  // still fails.
  const std::vector<InitCase> cases = {
      {{}, false, false},                      // root: help text
      {{"-h"}, false, false},
      {{"alpha"}, true, false},
      {{"alpha", "extra", "words"}, true, false},
      {{"alpha", "-h"}, false, false},
      {{"alpha", "--help=false"}, true, false},
      {{"alpha", "--bogus"}, false, true},     // parse failure comes first
      {{"alpha", "-n"}, false, true},
      {{"bogus"}, false, true},                // no command found
      {{"group"}, false, false},               // no body: help text
      {{"group", "leaf"}, true, false},
      {{"help"}, true, false},
      {{"help", "bogus"}, true, false},
      {{"help", "alpha"}, true, false},
      {{"completion"}, false, false},
      {{"completion", "bogus"}, false, false},
      {{"completion", "sh"}, true, false},
      {{"completion", "sh", "extra"}, true, true},  // the argument rule is checked after
      {{"beta", "extra"}, true, true},
      {{"broken"}, true, true},
      {{"__complete"}, true, true},
      {{"__complete", ""}, true, false},
  };
  for (const InitCase& c : cases) {
    DispatchTree tree;
    RunResult run = Execute(tree, c.words);
    std::string label;
    for (const std::string& w : c.words) label += "[" + w + "]";
    // Exactly one call, because the static flag registered the initializer only once.
    EXPECT_EQ(cli_test::initializerRuns, c.initialized ? 1 : 0) << label;
    EXPECT_EQ(!run.result.has_value(), c.fails) << label << "\n" << run.err;
  }
}

TEST(Execute, RunsTheTreeAsBuiltWithTheRequestCommandNoHelpTopic) {
  DispatchTree tree;
  // The order the children were added in, with help, completion and the request command after the
  // test tree's own.
  const std::vector<std::string> built = {"alpha", "beta", "group", "broken", "help", "completion", "__complete"};
  EXPECT_EQ(ChildNames(tree.root), built);
  // No run adds, moves or removes a command.
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"alpha"}, {"__complete", "x"}, {"__completeNoDesc", "x"}, {"bogus"}}) {
    Execute(tree, words);
    EXPECT_EQ(ChildNames(tree.root), built) << words[0];
  }
  EXPECT_EQ(tree.request().calledAs, "__completeNoDesc");
  // The request command answers the scripts; `help` does not know it.
  for (const char* name : {"__complete", "__completeNoDesc"}) {
    // Help on either request name finds no topic; it still succeeds, with nothing on standard
    // output and the notice, then usage, on standard error.
    RunResult run = Execute(tree, {"help", name});
    EXPECT_TRUE(run.result.has_value());
    EXPECT_EQ(run.out, "") << name;
    EXPECT_TRUE(run.err.starts_with("Unknown help topic [`" + std::string(name) + "`]\nUsage:\n")) << run.err;
  }
}

TEST(Execute, ReportsAndStreams) {
  DispatchTree tree;
  // An unknown command prints the error and a hint to run --help, but not the usage.
  RunResult run = Execute(tree, {"bogus"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: unknown command \"bogus\" for \"prog\"\nRun 'prog --help' for usage.\n");
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().text, "unknown command \"bogus\" for \"prog\"");

  // A failing body prints its error and then the command's usage, with the root's --config under
  // Global Flags.
  run = Execute(tree, {"broken"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Error: body failed\n"
            "Usage:\n"
            "  prog broken [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for broken\n"
            "\n"
            "Global Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n"
            "\n");

  // Flags may sit between positional words; the body sees only `one two`, and the flag's value
  // stays readable on the command after the run.
  run = Execute(tree, {"alpha", "one", "-v", "two"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(cli_test::ranBodies, (std::vector<std::string>{"alpha one two"}));
  EXPECT_TRUE(tree.alpha.GetBool("verbose"));

  // Help for a command with children writes its long help to standard output.
  run = Execute(tree, {"help", "group"});
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("A group of commands\n\nUsage:\n  prog group [command]\n")) << run.out;
  EXPECT_NE(run.out.find("  -h, --help   help for group\n"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// Words longer than the operating system lets a program receive, in-process.
TEST(Execute, MegabyteWords) {
  // Each check compares the full word, so a word cut short anywhere in parsing or in messages
  // would show.
  const std::string word(1 << 20, 'a');
  DispatchTree tree;
  RunResult run = Execute(tree, {word});
  const std::string text = "unknown command \"" + word + "\" for \"prog\"";
  EXPECT_EQ(run.err, "Error: " + text + "\nRun 'prog --help' for usage.\n");
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().text, text);

  // The word given as a flag value and the positional word both arrive unchanged.
  run = Execute(tree, {"alpha", "-n", word, word});
  EXPECT_TRUE(run.result.has_value());
  EXPECT_EQ(tree.alpha.GetString("name"), word);
  EXPECT_EQ(cli_test::ranBodies, (std::vector<std::string>{"alpha " + word}));

  run = Execute(tree, {"alpha", "--" + word});
  EXPECT_TRUE(run.err.starts_with("Error: unknown flag: --" + word + "\nUsage:\n"));

  // Of the two words, the last is the cursor word, so only the first, the unknown command, is
  // quoted in the error.
  run = Execute(tree, {"__complete", word, word});
  EXPECT_EQ(run.out, ":0\n");
  EXPECT_EQ(run.err, "[Debug] [Error] Unable to find a command for arguments: [" + word +
                         "]\nCompletion ended with directive: ShellCompDirectiveDefault\n");

  // A topic of newlines is printed in double quotes with each newline escaped as backslash-n, not
  // in the backticks a plain name gets; help still succeeds.
  const std::string controls(1 << 20, '\n');
  run = Execute(tree, {"help", controls});
  std::string quoted;
  for (size_t i = 0; i < controls.size(); ++i) quoted += "\\n";
  EXPECT_TRUE(run.err.starts_with("Unknown help topic [\"" + quoted + "\"]\nUsage:\n"));
  EXPECT_TRUE(run.result.has_value());
}

}  // namespace
