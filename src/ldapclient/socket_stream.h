// The bottom of the stream stack: a connected TCP socket. All socket reads
// and writes are made here, so no write can raise SIGPIPE, and each one that
// may block is a NetworkWait first (fd_wait.h).
#pragma once

#include <chrono>
#include <expected>
#include <span>
#include <string_view>

#include "base/unique_fd.h"
#include "ldapclient/byte_stream.h"
#include "ldapclient/error.h"
#include "ldapclient/wait_listener.h"

namespace tessarow::ldapclient {

class SocketStream final : public ByteStream {
 public:
  // `listener` (if any) hears of every read that waits and every write
  // before it is made, and ticks as it asks while a read waits (a write
  // blocks in one call); it must outlive the stream. A read that waits fails with a timed-out error
  // after `waitLimit` of silence (zero: it waits as long as it takes); a
  // write has no limit.
  explicit SocketStream(base::UniqueFd socket, WaitListener* listener = nullptr,
                        std::chrono::milliseconds waitLimit = std::chrono::milliseconds(0))
      : socket_(std::move(socket)), listener_(listener), waitLimit_(waitLimit) {}

  std::expected<ReadResult, Error> Read(std::span<char> into, bool wait) override;
  std::expected<void, Error> Write(std::string_view bytes) override;
  void Close() override { socket_.Reset(); }

 private:
  base::UniqueFd socket_;
  WaitListener* listener_;
  std::chrono::milliseconds waitLimit_;
};

}  // namespace tessarow::ldapclient
