/*
 * Tests reading a password through a pseudo-terminal pair. The read runs on the slave in another
 * thread, while the test waits for echo to go off and then types at the master. The checks cover
 * which bytes end up in the password, that nothing is echoed, that the terminal's flags come back
 * unchanged, and how a pipe and a hung-up terminal are reported.
 */
#include "terminal/password_prompt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "cmd/configure_terminal_driver.h"

namespace terminal = tessarow::terminal;

namespace {

using terminal_testing::PtyPair;

// Everything that came out of the master within a moment: the echo.
std::string Pending(int master) {
  std::string out;
  pollfd fd{master, POLLIN, 0};
  char buffer[256];
  // Collects output until 50 ms pass with nothing to read, or until a read returns nothing.
  while (poll(&fd, 1, 50) > 0) {
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

// Reads a password on the pair's slave while `typed` goes in at the master,
// once echo is off, in one piece per element.
terminal::PasswordRead ReadTyped(PtyPair& pty, const std::vector<std::string>& typed) {
  // The read blocks in its own thread, and pty is taken by reference; get() below waits for it
  // before pty can go away.
  auto reading = std::async(std::launch::async, [&] { return terminal::ReadPasswordFromTerminal(pty.slave, ""); });
  // Typing starts only after the read has switched the terminal's mode, so no typed byte can be
  // echoed or handled under the old mode.
  EXPECT_TRUE(terminal_testing::WaitForEchoOff(pty.master));
  for (const auto& piece : typed) {
    // Each piece is a separate write, so an end-of-file byte and the text that follows it arrive
    // as separate input.
    terminal_testing::WriteBytes(pty.master, piece);
  }
  return reading.get();
}

struct TypedCase {
  std::string name;
  std::vector<std::string> typed;
  std::string password;
};

TEST(ConfigurePassword, TerminalBytesBecomeThePasswordWithoutEcho) {
  const std::vector<TypedCase> cases = {
      {"plain", {"s3cret\n"}, "s3cret"},
      {"backspace byte takes back one byte", {"ab\bc\n"}, "ac"},
      {"backspace at the start does nothing", {"\b\bxy\n"}, "xy"},
      {"backspace takes one byte of a longer character", {"\xc3\xa9\b\n"}, "\xc3"},
      {"the terminal's own erase key",
       {"ab\x7f"
        "c\n"},
       "ac"},
      {"carriage return ends the line through ICRNL", {"pw\r"}, "pw"},
      {"quoted carriage return is dropped", {"a\x16\rb\n"}, "ab"},
      {"tab and YAML-looking text stay", {"*\t\"\\: #\n"}, "*\t\"\\: #"},
      {"end of file on an empty line is not the end", {"\x04", "late\n"}, "late"},
      {"end of file mid-line hands over what was typed", {"ab\x04", "cd\n"}, "abcd"},
      {"only the first line", {"one\ntwo\n"}, "one"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh pair, so nothing left over from one case reaches the next.
    PtyPair pty;
    termios before = terminal_testing::Attributes(pty.master);
    terminal::PasswordRead read = ReadTyped(pty, c.typed);
    EXPECT_EQ(read.password, c.password) << c.name;
    EXPECT_EQ(read.error, 0) << c.name;
    EXPECT_EQ(Pending(pty.master), "") << c.name << ": echoed";
    termios after = terminal_testing::Attributes(pty.master);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.name;
  }
}

TEST(ConfigurePassword, CanonicalModeSignalsAndCarriageReturnsAreForcedOnThenRestored) {
  PtyPair pty;
  termios raw = terminal_testing::Attributes(pty.master);
  // Canonical mode, signals and CR-to-NL are turned off and ECHOE is turned on. This shows which
  // flags the read forces and which it leaves alone.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  raw.c_lflag |= ECHOE;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &raw), 0);
  auto reading = std::async(std::launch::async, [&] { return terminal::ReadPasswordFromTerminal(pty.slave, ""); });
  ASSERT_TRUE(terminal_testing::WaitForEchoOff(pty.master));
  termios during = terminal_testing::Attributes(pty.master);
  EXPECT_TRUE(during.c_lflag & ICANON);
  EXPECT_TRUE(during.c_lflag & ISIG);
  EXPECT_TRUE(during.c_iflag & ICRNL);
  EXPECT_TRUE(during.c_lflag & ECHOE);  // the rest is left alone
  // The carriage return ends the line only because the read turned ICRNL on.
  terminal_testing::WriteBytes(pty.master, "pw\r");
  EXPECT_EQ(reading.get().password, "pw");
  termios after = terminal_testing::Attributes(pty.master);
  // The raw flags come back exactly, not the terminal's defaults.
  EXPECT_EQ(after.c_lflag, raw.c_lflag);
  EXPECT_EQ(after.c_iflag, raw.c_iflag);
}

TEST(ConfigurePassword, NotATerminalReadsNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "server\n", 7), 7);
  // A pipe is not a terminal, so the result is ENOTTY with nothing consumed.
  terminal::PasswordRead read = terminal::ReadPasswordFromTerminal(fds[0], "");
  EXPECT_EQ(read.password, "");
  EXPECT_EQ(read.error, ENOTTY);
  char buffer[16];
  EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 7);  // still all there
  close(fds[0]);
  close(fds[1]);
}

// A terminal that goes away answers every read with nothing; the read must
// end rather than spin.
TEST(ConfigurePassword, HungUpTerminalEndsTheReadWithAFailure) {
  PtyPair pty;
  auto reading = std::async(std::launch::async, [&] { return terminal::ReadPasswordFromTerminal(pty.slave, ""); });
  ASSERT_TRUE(terminal_testing::WaitForEchoOff(pty.master));
  terminal_testing::WriteBytes(pty.master, "ab\bc");
  // Closing the master hangs up the slave. The bytes already typed must not come back as a
  // password.
  close(pty.master);
  pty.master = -1;
  terminal::PasswordRead read = reading.get();
  EXPECT_EQ(read.password, "");
  EXPECT_NE(read.error, 0);
}

}  // namespace
