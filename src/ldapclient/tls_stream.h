// TLS stacked on another byte stream (the socket's): a TLS client session
// whose records travel through the stream below.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "ldapclient/byte_stream.h"
#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// Two descriptions of a failed handshake that say what the server speaks,
// so that the session can add what to write instead.
inline constexpr std::string_view kAnsweredInPlainLdap = "the server answered in plain LDAP, not TLS";
inline constexpr std::string_view kClosedDuringHandshake = "the server closed the connection";

// The TlsStacker of the real stack: runs the TLS client handshake over
// `below`, verifying the chain against the default trust store and the
// certificate against `host` (a name, or an address literal). TLS reads the
// `received` bytes first. Each read of the handshake waits as `below` does,
// its time limit included.
std::expected<std::unique_ptr<ByteStream>, Error> StackTls(std::unique_ptr<ByteStream> below, const std::string& host,
                                                           std::string_view received);

}  // namespace tessarow::ldapclient
