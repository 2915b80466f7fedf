// The byte stream to the directory server: a TCP socket, and after StartTLS a
// TLS client session over that same socket. All socket reads and writes are
// made here, so no write can raise SIGPIPE and reads come in large blocks.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "ldapclient/byte_stream.h"
#include "ldapclient/error.h"
#include "ldapclient/wait_ticker.h"

namespace tessarow::ldapclient {

// Two descriptions of a failed handshake that say what the server speaks,
// so that the session can add what to write instead.
inline constexpr std::string_view kAnsweredInPlainLdap = "the server answered in plain LDAP, not TLS";
inline constexpr std::string_view kClosedDuringHandshake = "the server closed the connection";

class Connection final : public ByteStream {
 public:
  // While a read waits, `ticker` (if any) ticks as it asks; it must
  // outlive the connection. A read that waits, and each read of the TLS
  // handshake, fails with a timed-out error after `waitLimit` of silence
  // (zero: it waits as long as it takes).
  explicit Connection(base::UniqueFd socket, WaitTicker* ticker = nullptr,
                      std::chrono::milliseconds waitLimit = std::chrono::milliseconds(0));
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::expected<ReadResult, Error> Read(std::span<char> into, bool wait) override;

  // Sends all of `bytes` (inside TLS once it is active).
  std::expected<void, Error> Write(std::string_view bytes) override;

  // Runs the TLS client handshake over the socket, verifying the chain
  // against the default trust store and the certificate against `host` (a
  // name, or an address literal). TLS reads the `received` bytes first.
  std::expected<void, Error> StartTls(const std::string& host, std::string_view received) override;

  void Close() override;

 private:
  struct Tls;
  std::expected<ReadResult, Error> ReadTls(std::span<char> into, bool wait);

  base::UniqueFd socket_;
  WaitTicker* ticker_;
  std::chrono::milliseconds waitLimit_;
  std::unique_ptr<Tls> tls_;
};

}  // namespace tessarow::ldapclient
