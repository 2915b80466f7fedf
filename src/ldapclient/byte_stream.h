// The bytes to and from the directory server, as the session sees them.
// Abstract so that the session's framing and receiving can be tested with a
// scripted stream; the real one is a Connection (TCP, then TLS over it).
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "ldapclient/error.h"

namespace tessarow::ldapclient {

class ByteStream {
 public:
  // What one read produced.
  struct ReadResult {
    size_t size = 0;           // bytes placed in the caller's buffer
    bool endOfStream = false;  // the server closed the stream
  };

  virtual ~ByteStream() = default;

  // Places what has arrived into `into`. With `wait`, blocks until at least
  // one byte or the end of the stream; without, returns size 0 when nothing
  // is there yet. A failure is a plain error: the system's description.
  virtual std::expected<ReadResult, Error> Read(std::span<char> into, bool wait) = 0;

  // Sends all of `bytes`. A failure is a plain error: the description.
  virtual std::expected<void, Error> Write(std::string_view bytes) = 0;

  // Runs the TLS client handshake, verifying the server's certificate
  // against `host`; every later read and write travels inside TLS.
  // `received` holds bytes already read past the last plain message, which
  // belong to TLS. A failure is a plain error: the TLS layer's description.
  virtual std::expected<void, Error> StartTls(const std::string& host, std::string_view received) = 0;

  // Closes the stream; later reads and writes fail.
  virtual void Close() = 0;
};

}  // namespace tessarow::ldapclient
