// Ownership of a file descriptor: closed once, when its owner goes.
#pragma once

#include <utility>

namespace tessarow::base {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes the descriptor now, if there is one.
  void Reset();
  // Closes the descriptor now and says whether close() succeeded (0) or the
  // errno of its failure; a file written through it may report a failed
  // write only here.
  int Close();

 private:
  int fd_ = -1;
};

}  // namespace tessarow::base
