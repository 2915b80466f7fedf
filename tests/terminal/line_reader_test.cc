#include "terminal/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace terminal = tessarow::terminal;

namespace {

// A pipe whose write end a test feeds and closes.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) read = fds[0], write = fds[1];
  }
  ~Pipe() {
    CloseWrite();
    if (read >= 0) close(read);
  }
  void Feed(const std::string& bytes) {
    ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

TEST(ConfigureLineReader, LinesShareOneBufferAndKeepEverythingButTheLineFeed) {
  Pipe input;
  // All of it arrives in one read: the later answers must come from the buffer.
  input.Feed("alice\r\n\n  spaced  \ntail without end");
  input.CloseWrite();
  terminal::LineReader reader(input.read);
  EXPECT_EQ(reader.ReadLine(), "alice\r");
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_EQ(reader.ReadLine(), "  spaced  ");
  // Cut by the end after some bytes: still an answer. At the end with
  // nothing read: no answer, however often asked.
  EXPECT_EQ(reader.ReadLine(), "tail without end");
  EXPECT_EQ(reader.ReadLine(), std::nullopt);
  EXPECT_EQ(reader.ReadLine(), std::nullopt);
}

TEST(ConfigureLineReader, LinesLongerThanTheBufferComeWhole) {
  Pipe input;
  std::string first(4096 * 3 + 17, 'x');
  std::string second(4095, 'y');
  std::thread writer([&] {
    input.Feed(first + "\n" + second + "\n");
    input.CloseWrite();
  });
  terminal::LineReader reader(input.read);
  EXPECT_EQ(reader.ReadLine(), first);
  EXPECT_EQ(reader.ReadLine(), second);
  EXPECT_EQ(reader.ReadLine(), std::nullopt);
  writer.join();
}

TEST(ConfigureLineReader, ReadFailureIsNoAnswer) {
  terminal::LineReader reader(-1);
  EXPECT_EQ(reader.ReadLine(), std::nullopt);
}

}  // namespace
