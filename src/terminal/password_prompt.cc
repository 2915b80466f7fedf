#include "terminal/password_prompt.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "base/output.h"
#include "terminal/interrupt_cleanup.h"

namespace tessarow::terminal {
namespace {

// The job-control signals that stop a process by default.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The stop signal caught during the read and not yet acted on; 0 for none.
volatile sig_atomic_t caughtStop = 0;

extern "C" void OnStop(int sig) { caughtStop = sig; }

// While alive, a stop signal does not stop the process at once: it is caught
// and left for the read loop, which first gives the terminal back its
// attributes (a shell does not, and would show what is typed after `fg`),
// then stops. The handler is installed without SA_RESTART, so a blocked read
// returns at once. A signal ignored by whoever started us stays ignored. The
// destructor puts the previous handlers back and raises a stop that came too
// late for the loop, so it still takes effect, with the terminal restored.
class StopSignals {
 public:
  StopSignals() {
    caughtStop = 0;
    catching_.sa_handler = OnStop;
    sigemptyset(&catching_.sa_mask);
    catching_.sa_flags = 0;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      if (sigaction(kStopSignals[i], nullptr, &previous_[i]) != 0) continue;
      if (previous_[i].sa_handler == SIG_IGN) continue;
      installed_[i] = sigaction(kStopSignals[i], &catching_, nullptr) == 0;
    }
  }
  ~StopSignals() {
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      if (installed_[i]) sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
    if (int sig = Take()) raise(sig);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The stop signal caught since the last call, forgotten; 0 for none.
  int Take() {
    int sig = caughtStop;
    caughtStop = 0;
    return sig;
  }

  // Stops the process as `sig` would by default, and returns once it has
  // been continued. A stop caught meanwhile (restoring the terminal from the
  // background raises SIGTTOU) is the same stop and is forgotten.
  void StopWith(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    Take();
    raise(sig);
    sigaction(sig, &catching_, nullptr);
  }

 private:
  struct sigaction catching_ {};
  struct sigaction previous_[std::size(kStopSignals)];
  bool installed_[std::size(kStopSignals)] = {};
};

// Echo off on a terminal for as long as it is alive, with the saved
// attributes remembered for the interrupt handler meanwhile.
class QuietTerminal {
 public:
  QuietTerminal(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~QuietTerminal() { Restore(TCSANOW); }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

  // Applies `quiet`, first dropping unread input when `flush`; the errno of
  // a failure, else 0.
  int Apply(const termios& quiet, bool flush) {
    // Remembered before the change, so that a signal in between still restores.
    RememberTerminal(fd_, saved_);
    if (tcsetattr(fd_, flush ? TCSAFLUSH : TCSANOW, &quiet) != 0) {
      int failure = errno;
      ForgetTerminal();
      return failure;
    }
    applied_ = true;
    return 0;
  }

  // Puts the saved attributes back before a stop, dropping what was typed
  // and not yet read, so none of it reaches the shell.
  void RestoreForStop() { Restore(TCSAFLUSH); }

 private:
  void Restore(int when) {
    if (!applied_) return;
    applied_ = false;
    // A terminal that another process group holds (a shell, after a stop in
    // the background) has the attributes that group gave it: not ours to change.
    pid_t holder = tcgetpgrp(fd_);
    if (holder == -1 || holder == getpgrp()) tcsetattr(fd_, when, &saved_);
    ForgetTerminal();
  }

  int fd_;
  termios saved_;
  bool applied_ = false;
};

// Reads the password's bytes into `read` until the line ends or a read fails
// (0), or until a stop signal is caught (the signal; the line is unfinished).
// A stop caught in the instant between the check and the read is acted on
// when the read next returns (another ^Z, or the Enter).
int ReadLine(int fd, StopSignals& stops, PasswordRead& read) {
  for (;;) {
    if (int sig = stops.Take()) return sig;
    char byte;
    base::FlushOutput();  // what was printed is out before the wait for input
    ssize_t got = ::read(fd, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      read.error = errno;
      return 0;
    }
    if (got == 0) {
      // An end of file typed at the terminal is not the end of the password,
      // but a terminal that has been hung up returns nothing for ever: it
      // no longer answers for its attributes, which tells the two apart.
      termios probe;
      if (tcgetattr(fd, &probe) != 0) {
        read.error = errno;
        return 0;
      }
      continue;
    }
    switch (byte) {
      case '\b':
        if (!read.password.empty()) read.password.pop_back();
        break;
      case '\n': return 0;
      case '\r': break;
      default: read.password.push_back(byte);
    }
  }
}

}  // namespace

PasswordRead ReadPasswordFromTerminal(int fd, std::string_view question) {
  PasswordRead result;
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    result.error = errno;
    return result;
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;

  StopSignals stops;
  bool askedAgain = false;
  for (;;) {
    QuietTerminal terminal(fd, saved);
    // Once the question is asked again, only what is typed after it counts.
    if (int failure = terminal.Apply(quiet, askedAgain)) {
      // Setting the terminal from the background raises SIGTTOU: stop, and
      // try again once continued.
      if (int sig = stops.Take()) {
        stops.StopWith(sig);
        askedAgain = true;
        continue;
      }
      result.error = failure;
      return result;
    }
    if (askedAgain) base::WriteOut(question);
    int sig = ReadLine(fd, stops, result);
    if (sig == 0) return result;
    result.password.clear();
    terminal.RestoreForStop();
    stops.StopWith(sig);
    askedAgain = true;
  }
}

}  // namespace tessarow::terminal
