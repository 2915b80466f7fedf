// Running the real binary for the command-line tests: in a directory of the
// test's own, with nothing of the caller's environment but PATH.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace cli_run {

using testing_support::ProcessResult;

// A settings file that names a user but lacks the rest, so that a report
// command stops at the credential gate instead of reaching for a server.
inline constexpr const char* kPartialSettings = "ldapuser: someone\n";

inline ProcessResult Tessarow(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                         testing_support::ProcessOptions options = {}) {
  options.clearEnv = true;
  options.cwd = dir.path();
  return testing_support::RunTessarow(args, options);
}

// Options for a process started other than through Tessarow().
inline testing_support::ProcessOptions CleanEnvironment() {
  testing_support::ProcessOptions options;
  options.clearEnv = true;
  return options;
}

// Options that add one environment variable.
inline testing_support::ProcessOptions WithEnv(const std::string& name, const std::string& value) {
  testing_support::ProcessOptions options;
  options.env[name] = value;
  return options;
}

// Compares all three results at once, so that a failure shows everything.
inline void ExpectRun(const ProcessResult& result, const std::string& out, const std::string& err, int status) {
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.status, status);
}

inline std::string Label(const std::vector<std::string>& args) {
  std::string label = "tessarow";
  for (const std::string& arg : args) label += " [" + arg + "]";
  return label;
}

}  // namespace cli_run
