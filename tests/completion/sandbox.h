// A private corner of the file system where real shells complete tessarow
// command lines: `tessarow` on PATH is the built binary, the home directory
// is empty and the working directory holds a few files to complete.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace completion_testing {

// Files in the working directory, for the file-name fallback.
inline constexpr const char* kWorkFiles[] = {"alpha.yaml", "beta.txt"};
inline constexpr const char* kWorkDir = "subdir";

// The sandbox: directories, environment and generated scripts.
class Sandbox {
 public:
  Sandbox();

  const std::string& root() const { return dir_.path(); }
  const std::string& bin() const { return bin_; }
  const std::string& home() const { return home_; }
  const std::string& work() const { return work_; }

  // Environment for a shell or tessarow run: only what the sandbox sets,
  // PATH with bin() first, working directory work().
  testing_support::ProcessOptions Options() const;

  // Runs `tessarow completion <shell>` (with --no-descriptions when
  // `descriptions` is false), saves the script in the home directory and
  // returns its path. Fails the current test when the command fails.
  std::string Script(const std::string& shell, bool descriptions = true) const;

 private:
  testing_support::TempDir dir_;
  std::string bin_, home_, work_;
};

// The lines of `text` (a final line end does not start another line).
std::vector<std::string> Lines(const std::string& text);

}  // namespace completion_testing
