#include "shell_drivers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sandbox.h"

namespace completion_testing {

BashOutcome BashComplete(const std::string& script, const std::string& line,
                         const testing_support::ProcessOptions& options, int type, bool withBashCompletion) {
  testing_support::ProcessResult result = testing_support::RunProcess(
      {"bash", "--norc", "--noprofile", COMPLETION_TEST_DIR "/bash_complete.bash", script, line,
       std::to_string(type), withBashCompletion ? "bash-completion" : "plain"},
      options);
  EXPECT_EQ(result.status, 0) << line << "\n" << result.err;
  BashOutcome outcome;
  outcome.err = result.err;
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

std::string ZshCompletionFunction(const std::string& zshrc, const testing_support::ProcessOptions& options) {
  std::string home = options.env.at("HOME").value();
  std::ofstream(home + "/.zshrc") << zshrc;
  testing_support::ProcessOptions zsh = options;
  zsh.env["ZDOTDIR"] = home;
  testing_support::ProcessResult result =
      testing_support::RunProcess({"zsh", "-i", "-c", "print -r -- ${_comps[tessarow]-}"}, zsh);
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<std::string> lines = Lines(result.out);
  return lines.empty() ? "" : lines.back();
}

std::vector<std::string> FishFinds(const std::string& config, const std::string& line,
                                   const testing_support::ProcessOptions& options) {
  std::string dir = options.env.at("XDG_CONFIG_HOME").value() + "/fish";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/config.fish") << config;
  testing_support::ProcessResult result = testing_support::RunProcess({"fish", "-c", "complete -C $argv[1]", line}, options);
  EXPECT_EQ(result.status, 0) << line << "\n" << result.err;
  return Lines(result.out);
}

bool FindsTheScript(Shell shell, const std::string& line, const testing_support::ProcessOptions& options) {
  switch (shell) {
    case Shell::kBash:
      EXPECT_EQ(line, "") << "bash is only driven through bash-completion's own loader";
      return BashComplete("-", "tessarow ac", options).replies == std::vector<std::string>{"accounts"};
    case Shell::kZsh:
      return ZshCompletionFunction(line + "autoload -Uz compinit && compinit\n", options) == "_tessarow";
    case Shell::kFish:
      return FishFinds(line, "tessarow ac", options) ==
             std::vector<std::string>{"accounts\tQuery account information from LDAP"};
  }
  return false;
}

}  // namespace completion_testing
