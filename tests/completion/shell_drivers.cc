/*
 * Runs completion in bash and fish as child processes without a terminal, then turns their output
 * into vectors. BashComplete hands the script, line, COMP_TYPE and mode to a helper bash script
 * and keeps its tagged lines. FishComplete sources the script in a fish started without config and
 * prints what complete -C offers. Both mark the test failed on a nonzero exit, but still return
 * whatever they parsed.
 */
#include "shell_drivers.h"

#include <gtest/gtest.h>

#include "sandbox.h"

namespace completion_testing {

BashOutcome BashComplete(const std::string& script, const std::string& line,
                         const testing_support::ProcessOptions& options, int type, bool withBashCompletion) {
  // The line reaches the helper as a separate argument, so quotes and spaces in it need no
  // escaping.
  testing_support::ProcessResult result = testing_support::RunProcess(
      {"bash", "--norc", "--noprofile", COMPLETION_TEST_DIR "/bash_complete.bash", script, line,
       std::to_string(type), withBashCompletion ? "bash-completion" : "plain"},
      options);
  EXPECT_EQ(result.status, 0) << line << "\n" << result.err;
  BashOutcome outcome;
  outcome.err = result.err;
  // Only lines tagged "reply:" or "compopt:" are kept, with the tag cut off; for example
  // "compopt:-o nospace" becomes "-o nospace". Other lines are ignored.
  for (const std::string& entry : Lines(result.out)) {
    if (entry.starts_with("reply:")) outcome.replies.push_back(entry.substr(6));
    if (entry.starts_with("compopt:")) outcome.compopt.push_back(entry.substr(8));
  }
  return outcome;
}

std::vector<std::string> FishComplete(const std::string& script, const std::string& line,
                                      const testing_support::ProcessOptions& options) {
  testing_support::ProcessResult result = testing_support::RunProcess(
      {"fish", "--no-config", "-c", "source $argv[1]; and complete -C $argv[2]", script, line}, options);
  EXPECT_EQ(result.status, 0) << line << "\n" << result.err;
  return Lines(result.out);
}

}  // namespace completion_testing
