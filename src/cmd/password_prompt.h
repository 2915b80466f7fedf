// Reading a password from the terminal with echo off.
#pragma once

#include <string>

namespace tessarow::cmd {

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
PasswordRead ReadPasswordFromTerminal(int fd);

}  // namespace tessarow::cmd
