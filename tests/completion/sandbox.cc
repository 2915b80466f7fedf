/*
 * Lays out a sandbox and serves it to the completion tests. The constructor creates bin, home and
 * work directories under a temporary directory, links the built binary as bin/tessarow and puts
 * files to complete into work. Options turns that layout into a cleared environment with bin first
 * on PATH, which every shell and program run uses. Script runs the linked program to write a
 * completion script into home, and Lines splits process output for the drivers.
 */
#include "sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace completion_testing {

namespace fs = std::filesystem;

// The paths come from dir_.path(). This works because dir_ is declared before bin_, home_ and
// work_, so it is built first.
Sandbox::Sandbox()
    : bin_(dir_.path() + "/bin"), home_(dir_.path() + "/home"), work_(dir_.path() + "/work") {
  fs::create_directories(bin_);
  fs::create_directories(home_);
  fs::create_directories(work_ + "/" + kWorkDir);
  // An absolute target keeps the link valid; a relative target would be resolved from bin_, not
  // from the current directory.
  fs::create_symlink(fs::absolute(TESSAROW_BINARY), bin_ + "/tessarow");
  // Each file gets one line of content, so none is empty.
  for (const char* name : kWorkFiles) std::ofstream(work_ + "/" + name) << "x\n";
}

testing_support::ProcessOptions Sandbox::Options() const {
  testing_support::ProcessOptions options;
  // With a cleared environment the child sees only the variables set below.
  options.clearEnv = true;
  const char* path = std::getenv("PATH");
  // bin_ comes first so "tessarow" resolves to the link; when PATH is unset, "/usr/bin:/bin"
  // follows it instead.
  options.env["PATH"] = bin_ + ":" + (path ? path : "/usr/bin:/bin");
  options.env["HOME"] = home_;
  // The XDG directories point inside home, so the shells' configuration, data and cache stay in
  // the sandbox.
  options.env["XDG_CONFIG_HOME"] = home_ + "/.config";
  options.env["XDG_DATA_HOME"] = home_ + "/.local/share";
  options.env["XDG_CACHE_HOME"] = home_ + "/.cache";
  options.env["TERM"] = "xterm-256color";
  // Sanitizer builds keep their settings in the shells' children.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) options.env[name] = value;
  }
  options.cwd = work_;
  options.timeoutSeconds = 60;
  return options;
}

std::string Sandbox::Script(const std::string& shell, bool descriptions) const {
  std::vector<std::string> args{"completion", shell};
  if (!descriptions) args.push_back("--no-descriptions");
  // Uses the same Options() as the shells, so the script is generated in the environment it will
  // run in.
  testing_support::ProcessResult result = testing_support::RunTessarow(args, Options());
  // EXPECT rather than ASSERT, so a path is still returned and written even when generation fails.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(result.out.empty());
  // Each shell and mode gets its own file, e.g. home/script-fish-nodesc, so both variants can
  // exist side by side.
  std::string path = home_ + "/script-" + shell + (descriptions ? "" : "-nodesc");
  std::ofstream(path, std::ios::binary) << result.out;
  return path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline strips line ends, so "a\nb\n" and "a\nb" both give two lines, and empty text gives
  // none.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace completion_testing
