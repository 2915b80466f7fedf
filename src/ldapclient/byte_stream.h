// The bytes to and from the directory server, as one layer of a stack sees
// them: a socket at the bottom (SocketStream), TLS stacked on it
// (tls_stream.h). Abstract so that the session can be tested with a
// scripted stream.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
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
  // is there yet. A failure is a plain error: the system's (kSystem), a
  // wait that ran out (kTimedOut), or the layer's own.
  virtual std::expected<ReadResult, Error> Read(std::span<char> into, bool wait) = 0;

  // Sends all of `bytes`. A failure is a plain error, as for Read.
  virtual std::expected<void, Error> Write(std::string_view bytes) = 0;

  // Closes the stream and what it is stacked on; later reads and writes fail.
  virtual void Close() = 0;
};

// Stacks a TLS client on `below`, runs the handshake verifying the server's
// certificate against `host`, and gives the stream that reads and writes
// inside TLS. `received` holds bytes already read from `below` that belong
// to TLS. A failure is a plain error whose kind says what went wrong
// (tls_stream.h); `below` is closed with it.
using TlsStacker = std::function<std::expected<std::unique_ptr<ByteStream>, Error>(
    std::unique_ptr<ByteStream> below, const std::string& host, std::string_view received)>;

}  // namespace tessarow::ldapclient
