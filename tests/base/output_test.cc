// Report lines held back and let out: in a child process whose standard
// output and standard error are one pipe, so what comes out, and in which
// order, is what a user who runs `tessarow ... 2>&1 | less` sees.
#include "base/output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "base/exit.h"
#include "support/process.h"

namespace tessarow::base {
namespace {

// Runs `body` in a child whose standard output and error are one pipe, and
// returns what came through it. The child ends with _exit(0), which writes
// nothing on its own.
std::string Through(const std::function<void()>& body) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], STDOUT_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[0]);
    close(ends[1]);
    body();
    _exit(0);
  }
  close(ends[1]);
  std::string out;
  char block[65536];
  for (;;) {
    ssize_t n = read(ends[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(block, static_cast<size_t>(n));
  }
  close(ends[0]);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return out;
}

TEST(Output, HeldBackLinesGoOutBeforeAnythingElseIsWritten) {
  EXPECT_EQ(Through([] {
              PrintLine("one");
              PrintLine("");
              ssize_t raw = write(STDOUT_FILENO, "(raw)", 5);  // passes the buffer by
              (void)raw;
              FlushOutput();
              PrintLine("two");
              WriteErr("on standard error\n");
              PrintLine("three");
              WriteOut("a prompt: ");
              PrintLine("never let out");
            }),
            "(raw)one\n\ntwo\non standard error\nthree\na prompt: ");
}

TEST(Output, LinesOfAnySizeComeOutWholeAndInOrder) {
  const std::vector<std::vector<size_t>> cases = {
      std::vector<size_t>(5000, 40),         // many report lines: several full buffers
      {32767},                               // with its line end, exactly a full buffer
      {32768},                               // one byte more than a buffer
      {10, 32766, 10, 100000, 0, 32000, 3},  // large ones among small ones
  };
  for (const std::vector<size_t>& sizes : cases) {
    std::vector<std::string> lines;
    std::string expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
      lines.push_back(std::string(sizes[i], static_cast<char>('a' + i % 26)));
      expected += lines.back() + "\n";
    }
    std::string out = Through([&] {
      for (const std::string& line : lines) PrintLine(line);
      FlushOutput();
    });
    EXPECT_EQ(out.size(), expected.size()) << sizes.size() << " lines";
    EXPECT_TRUE(out == expected) << sizes.size() << " lines";
  }
}

TEST(Output, AFailedWriteDropsTheLinesItCarried) {
  // As a write of each line would have: lost where standard output was
  // closed, nothing repeated once it is back.
  EXPECT_EQ(Through([] {
              int saved = dup(STDOUT_FILENO);
              close(STDOUT_FILENO);
              PrintLine("lost");
              FlushOutput();
              dup2(saved, STDOUT_FILENO);
              PrintLine("kept");
              FlushOutput();
            }),
            "kept\n");
}

TEST(Output, BothWaysOutOfTheProcessLetTheLinesOutFirst) {
  std::string fatal = Through([] {
    PrintLine("a line");
    Fatal("gone");
  });
  EXPECT_EQ(fatal.substr(0, 7), "a line\n");
  EXPECT_EQ(testing_support::WithoutTimeStamp(fatal.substr(7)), std::optional<std::string>("gone\n"));
  EXPECT_EQ(Through([] {
              PrintLine("a line");
              ExitWithErrorReport("bad flag");
            }),
            "a line\nError: bad flag\n");
}

}  // namespace
}  // namespace tessarow::base
