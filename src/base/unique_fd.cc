/*
 * Every path that closes the descriptor leaves it at -1, so no descriptor is closed twice, and
 * only Close reports close()'s errno.
 */
#include "base/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace tessarow::base {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  int closed = close(std::exchange(fd_, -1));
  return closed == 0 ? 0 : errno;
}

}  // namespace tessarow::base
