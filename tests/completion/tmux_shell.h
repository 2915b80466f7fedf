// An interactive shell in a detached tmux session on a private socket:
// keys go in as a person types them, the screen comes back as text.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "support/process.h"

namespace completion_testing {

// One tmux server with one pane running `command`; stopped (by its process
// id) when the object goes away.
class TmuxShell {
 public:
  // `socketDir` holds the server's socket; `options` give the environment
  // and working directory of the shell.
  TmuxShell(const std::string& socketDir, const std::vector<std::string>& command,
            const testing_support::ProcessOptions& options);
  ~TmuxShell();
  TmuxShell(const TmuxShell&) = delete;
  TmuxShell& operator=(const TmuxShell&) = delete;

  bool started() const { return serverPid_ > 0; }

  // Keys by tmux name ("Tab", "C-u") or as literal text.
  void Keys(const std::vector<std::string>& keys);
  void Type(const std::string& text);

  // The visible screen, trailing blanks of each line removed.
  std::string Screen();

  // Polls the screen until it contains `text` (gives up after a generous
  // bound, for a stuck shell); returns whether it did.
  bool WaitFor(const std::string& text);

  // Clears the line and the screen, then waits for `prompt` to stand alone
  // on the first line.
  bool Fresh(const std::string& prompt);

 private:
  testing_support::ProcessResult Tmux(std::vector<std::string> args);

  std::string socket_;
  testing_support::ProcessOptions options_;
  pid_t serverPid_ = -1;
};

}  // namespace completion_testing
