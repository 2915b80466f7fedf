// Reading a password from the terminal with echo off.
#pragma once

#include <string>
#include <string_view>

namespace tessarow::terminal {

// What the terminal gave: the password bytes and the errno of a failure
// (0 when none).
struct PasswordRead {
  std::string password;
  int error = 0;
};

// Reads one line from the terminal on `fd`, byte by byte and with echo off.
// A backspace byte (0x08) takes back the last byte, a carriage return is
// dropped, a line feed ends the password; an end of file typed at the
// terminal does not. When `fd` is not a terminal nothing is read. The
// terminal's attributes are put back before returning, and by the interrupt
// handler if a signal ends the process meanwhile.
//
// `question` is what the caller has just asked. A job-control stop (^Z, or
// reading or setting the terminal from the background) puts the terminal's
// attributes back and stops the process; once it runs in the foreground
// again, echo goes off once more, what was typed before the stop is dropped,
// and `question` is written again on standard output, so the whole password
// is typed after it.
PasswordRead ReadPasswordFromTerminal(int fd, std::string_view question);

}  // namespace tessarow::terminal
