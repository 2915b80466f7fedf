#include "terminal/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <iterator>

#include "base/signals_blocked.h"

namespace tessarow::terminal {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// Read by the handler; changed only with kSignals blocked, so the handler
// never sees a half-made update.
volatile sig_atomic_t terminalSaved = 0;
int terminalFd = -1;
termios savedTerminal{};
volatile sig_atomic_t fileSaved = 0;
volatile sig_atomic_t statusShown = 0;
std::string* pendingFile = nullptr;

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls from here on.
extern "C" void OnInterrupt(int sig) {
  if (statusShown) {
    ssize_t ignored = write(STDERR_FILENO, "\r\x1b[K", 4);
    (void)ignored;
  }
  if (terminalSaved) {
    tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    ssize_t ignored = write(STDOUT_FILENO, "\n", 1);
    (void)ignored;
  }
  if (fileSaved) unlink(pendingFile->c_str());
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);  // for a default action that does not end the process
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_mask = HandledSignals();
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (sigaction(kSignals[i], nullptr, &previous_[i]) != 0) continue;
    // A signal ignored by whoever started us stays ignored (nohup, background jobs).
    if (previous_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

InterruptCleanup::~InterruptCleanup() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (installed_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
  }
}

void RememberTerminal(int fd, const termios& saved) {
  base::SignalsBlocked blocked(HandledSignals());
  terminalFd = fd;
  savedTerminal = saved;
  terminalSaved = 1;
}

void ForgetTerminal() {
  base::SignalsBlocked blocked(HandledSignals());
  terminalSaved = 0;
}

void RememberPendingFile(const std::string& path) {
  base::SignalsBlocked blocked(HandledSignals());
  fileSaved = 0;
  if (path.empty()) return;
  if (pendingFile == nullptr) pendingFile = new std::string;
  *pendingFile = path;
  fileSaved = 1;
}

void RememberStatusLine(bool shown) { statusShown = shown ? 1 : 0; }

}  // namespace tessarow::terminal
