/*
 * Splits what reads from the descriptor bring in into lines; bytes after a line feed stay buffered
 * for the next call, and a line may span several reads.
 */
#include "terminal/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/output.h"

namespace tessarow::terminal {

std::optional<std::string> LineReader::ReadLine() {
  std::string line;
  for (;;) {
    if (start_ < end_) {
      const char* begin = buffer_.data() + start_;
      size_t available = end_ - start_;
      const void* newline = std::memchr(begin, '\n', available);
      if (newline != nullptr) {
        size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
        line.append(begin, length);
        // Steps past the line feed as well.
        start_ += length + 1;
        return line;
      }
      line.append(begin, available);
      // No line feed yet: the partial line is kept and the emptied buffer is refilled.
      start_ = end_ = 0;
    }
    base::FlushOutput();  // what was printed is out before the wait for input
    ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    // The buffer stays empty, so the next call reads again.
    if (got <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(std::move(line));
    start_ = 0;
    end_ = static_cast<size_t>(got);
  }
}

}  // namespace tessarow::terminal
