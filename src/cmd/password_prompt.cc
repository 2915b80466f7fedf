#include "cmd/password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "cmd/interrupt_cleanup.h"

namespace tessarow::cmd {
namespace {

// Puts the saved attributes back on every way out of the read.
class TerminalRestorer {
 public:
  TerminalRestorer(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~TerminalRestorer() {
    tcsetattr(fd_, TCSANOW, &saved_);
    ForgetTerminal();
  }
  TerminalRestorer(const TerminalRestorer&) = delete;
  TerminalRestorer& operator=(const TerminalRestorer&) = delete;

 private:
  int fd_;
  termios saved_;
};

}  // namespace

PasswordRead ReadPasswordFromTerminal(int fd) {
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
  // Remembered before the change, so that a signal in between still restores.
  RememberTerminal(fd, saved);
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) {
    result.error = errno;
    ForgetTerminal();
    return result;
  }
  TerminalRestorer restorer(fd, saved);

  for (;;) {
    char byte;
    ssize_t got = ::read(fd, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      return result;
    }
    if (got == 0) {
      // An end of file typed at the terminal is not the end of the password,
      // but a terminal that has been hung up returns nothing for ever: it
      // no longer answers for its attributes, which tells the two apart.
      termios probe;
      if (tcgetattr(fd, &probe) != 0) {
        result.error = errno;
        return result;
      }
      continue;
    }
    switch (byte) {
      case '\b':
        if (!result.password.empty()) result.password.pop_back();
        break;
      case '\n':
        return result;
      case '\r':
        break;
      default:
        result.password.push_back(byte);
    }
  }
}

}  // namespace tessarow::cmd
