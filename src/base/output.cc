#include "base/output.h"

#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace tessarow::base {

namespace {

// Report lines waiting to be written. With 32 KiB, `accounts -a` over 5,050
// groups (183 kB of lines) makes 7 writes instead of 5,053 (strace). Static
// storage: no allocation, and its pages are touched only by a run that
// prints lines.
char pending[32 * 1024];
size_t pendingSize = 0;

void (*beforeErrorOutput)() = nullptr;

// Writes the parts of `parts` whole, retrying short writes and EINTR.
bool WriteVectorAll(int fd, iovec* parts, int count) {
  int first = 0;
  while (first < count) {
    ssize_t n = ::writev(fd, parts + first, count - first);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto done = static_cast<size_t>(n);
    for (; first < count && done >= parts[first].iov_len; ++first) done -= parts[first].iov_len;
    if (first < count) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
  return true;
}

}  // namespace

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

void FlushOutput() {
  if (pendingSize == 0) return;
  size_t size = pendingSize;
  // Emptied before the write: whether it succeeds or not, these lines are done.
  pendingSize = 0;
  WriteAll(STDOUT_FILENO, std::string_view(pending, size));
}

void PrintLine(std::string_view line) {
  if (line.size() < sizeof pending - pendingSize) {
    if (!line.empty()) std::memcpy(pending + pendingSize, line.data(), line.size());
    pending[pendingSize + line.size()] = '\n';
    pendingSize += line.size() + 1;
    return;
  }
  FlushOutput();
  if (line.size() < sizeof pending) {
    std::memcpy(pending, line.data(), line.size());
    pending[line.size()] = '\n';
    pendingSize = line.size() + 1;
    return;
  }
  // A line larger than the buffer (a huge directory value, say) is not
  // copied: it and its end go out in one gathered write.
  static char lineEnd[] = "\n";
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {lineEnd, 1}};
  WriteVectorAll(STDOUT_FILENO, parts, 2);
}

bool WriteOut(std::string_view text, std::string* error) {
  FlushOutput();
  return WriteAll(STDOUT_FILENO, text, error);
}

bool WriteErr(std::string_view text) {
  FlushOutput();
  BeforeErrorOutput();
  return WriteAll(STDERR_FILENO, text);
}

void SetBeforeErrorOutput(void (*hook)()) { beforeErrorOutput = hook; }

void BeforeErrorOutput() {
  if (beforeErrorOutput != nullptr) beforeErrorOutput();
}

}  // namespace tessarow::base
