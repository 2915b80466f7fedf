// The bottom of the stream stack: a connected TCP socket. All socket reads
// and writes are made here, so no write can raise SIGPIPE.
#pragma once

#include <chrono>
#include <expected>
#include <span>
#include <string_view>

#include "base/unique_fd.h"
#include "ldapclient/byte_stream.h"
#include "ldapclient/error.h"
#include "ldapclient/wait_ticker.h"

namespace tessarow::ldapclient {

class SocketStream final : public ByteStream {
 public:
  // While a read waits, `ticker` (if any) ticks as it asks; it must outlive
  // the stream. A read that waits fails with a timed-out error after
  // `waitLimit` of silence (zero: it waits as long as it takes).
  explicit SocketStream(base::UniqueFd socket, WaitTicker* ticker = nullptr,
                        std::chrono::milliseconds waitLimit = std::chrono::milliseconds(0))
      : socket_(std::move(socket)), ticker_(ticker), waitLimit_(waitLimit) {}

  std::expected<ReadResult, Error> Read(std::span<char> into, bool wait) override;
  std::expected<void, Error> Write(std::string_view bytes) override;
  void Close() override { socket_.Reset(); }

 private:
  base::UniqueFd socket_;
  WaitTicker* ticker_;
  std::chrono::milliseconds waitLimit_;
};

}  // namespace tessarow::ldapclient
