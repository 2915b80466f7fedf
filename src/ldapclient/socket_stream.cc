#include "ldapclient/socket_stream.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>

#include "ldapclient/fd_wait.h"

namespace tessarow::ldapclient {

namespace {

Error Closed() { return Error::Plain(Error::Kind::kClosed, "connection closed"); }

}  // namespace

std::expected<ByteStream::ReadResult, Error> SocketStream::Read(std::span<char> into, bool wait) {
  if (!socket_) return std::unexpected(Closed());
  if (wait) {
    std::optional<WaitClock::time_point> deadline;
    if (waitLimit_.count() > 0) deadline = WaitClock::now() + waitLimit_;
    // A failed poll counts as ready: recv then reports the error.
    if (AwaitFd(socket_.get(), POLLIN, listener_, deadline) == FdWait::kTimedOut) {
      return std::unexpected(Error::TimedOut());
    }
  }
  for (;;) {
    ssize_t n = recv(socket_.get(), into.data(), into.size(), wait ? 0 : MSG_DONTWAIT);
    if (n > 0) return ReadResult{static_cast<size_t>(n), false};
    if (n == 0) return ReadResult{0, true};
    if (errno == EINTR) continue;
    if (!wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult{};
    return std::unexpected(Error::System(errno));
  }
}

std::expected<void, Error> SocketStream::Write(std::string_view bytes) {
  if (!socket_) return std::unexpected(Closed());
  // A send blocks only while the socket's buffer is full: announced, but
  // not sliced, which would cost a poll before every send.
  NetworkWait announced(listener_, std::nullopt);
  while (!bytes.empty()) {
    ssize_t n = send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::System(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace tessarow::ldapclient
