#include "base/output.h"

#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace tessarow::base {

bool WriteAll(int fd, std::string_view text, std::string* error) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = std::strerror(errno);
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteOut(std::string_view text) { return WriteAll(STDOUT_FILENO, text); }
bool WriteErr(std::string_view text) { return WriteAll(STDERR_FILENO, text); }

void PrintLine(std::string_view line) {
  // The line and its end go out in one write; a report line is short, so it
  // is put together on the stack.
  char small[512];
  if (line.size() < sizeof small) {
    if (!line.empty()) std::memcpy(small, line.data(), line.size());
    small[line.size()] = '\n';
    WriteOut(std::string_view(small, line.size() + 1));
    return;
  }
  // A long line (a huge directory value, say) is not copied: it and its end
  // go out in one gathered write.
  static char lineEnd[] = "\n";
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {lineEnd, 1}};
  int first = 0;
  while (first < 2) {
    ssize_t n = ::writev(STDOUT_FILENO, parts + first, 2 - first);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    auto done = static_cast<size_t>(n);
    for (; first < 2 && done >= parts[first].iov_len; ++first) done -= parts[first].iov_len;
    if (first < 2) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
}

}  // namespace tessarow::base
