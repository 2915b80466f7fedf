// Opening the TCP connection: name resolution and connection share one time
// limit, spread over the addresses the name resolves to.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <utility>

#include "ldapclient/address.h"

namespace tessarow::ldapclient {

// Owns a file descriptor and closes it once.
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
  void Reset();

 private:
  int fd_ = -1;
};

// A blocking, connected TCP socket to `server`, or a description of why none
// could be opened within `limit`.
std::expected<UniqueFd, std::string> DialTcp(const HostPort& server, std::chrono::milliseconds limit);

}  // namespace tessarow::ldapclient
