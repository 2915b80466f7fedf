// The byte stream to the directory server: a TCP socket, and after StartTLS a
// TLS client session over that same socket. All socket reads and writes are
// made here, so no write can raise SIGPIPE and reads come in large blocks.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// What one read produced.
struct ReadResult {
  size_t size = 0;           // bytes placed in the caller's buffer
  bool endOfStream = false;  // the server closed the stream
};

class Connection {
 public:
  explicit Connection(base::UniqueFd socket);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Places what has arrived into `into`. With `wait`, blocks until at least
  // one byte or the end of the stream; without, returns size 0 when nothing
  // is there yet. A failure is a plain error: the system's description.
  std::expected<ReadResult, Error> Read(std::span<char> into, bool wait);

  // Sends all of `bytes` (inside TLS once it is active).
  std::expected<void, Error> Write(std::string_view bytes);

  // Runs the TLS client handshake over the socket, verifying the chain
  // against the default trust store and the certificate against `host` (a
  // name, or an address literal). `received` holds bytes already read from
  // the socket past the last plain message; TLS reads them first.
  std::expected<void, Error> StartTls(const std::string& host, std::string_view received);

  bool tls() const;
  void Close();

 private:
  struct Tls;
  std::expected<ReadResult, Error> ReadTls(std::span<char> into, bool wait);

  base::UniqueFd socket_;
  std::unique_ptr<Tls> tls_;
};

}  // namespace tessarow::ldapclient
