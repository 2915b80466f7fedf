// What an interrupting signal must undo before the process ends: a terminal
// left with echo off, a temporary file that never became the settings file,
// and a status line left on the terminal.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace tessarow::terminal {

// While alive, SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE (each unless it
// was ignored when the object was made) run a handler that erases a status
// line, restores the remembered terminal attributes, removes the remembered
// file, and then ends the process with the signal's own default action. The
// destructor puts the previous handlers back.
class InterruptCleanup {
 public:
  InterruptCleanup();
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

 private:
  struct sigaction previous_[5];
  bool installed_[5] = {};
};

// The attributes to put back on `fd` if a signal ends the process while echo
// is off; a line feed then also goes to standard output, as the user's Enter
// was never echoed.
void RememberTerminal(int fd, const termios& saved);
void ForgetTerminal();

// The file to remove if a signal ends the process; an empty path forgets it.
void RememberPendingFile(const std::string& path);

// Whether a status line may stand on standard error (terminal/status_line.h): if
// so, a signal that ends the process erases it first.
void RememberStatusLine(bool shown);

}  // namespace tessarow::terminal
