// Line-by-line reading of answers from a file descriptor through one buffer,
// so that several questions share whatever a single read brought in.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tessarow::terminal {

// A buffered reader over a descriptor it does not own.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The bytes up to the next line feed, without it. When the input ends or a
  // read fails first, whatever came until then, or nullopt when nothing came:
  // an empty line is an answer, an input at its end is none. The next call
  // reads again, as a terminal can go on after an end of file.
  std::optional<std::string> ReadLine();

 private:
  int fd_;
  std::array<char, 4096> buffer_{};
  size_t start_ = 0;  // first unread byte in buffer_
  size_t end_ = 0;    // one past the last byte read into buffer_
};

}  // namespace tessarow::terminal
