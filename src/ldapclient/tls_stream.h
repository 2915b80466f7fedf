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

// The TlsStacker of the real stack: runs the TLS client handshake over
// `below`, verifying the chain against the default trust store and the
// certificate against `host` (a name, or an address literal). TLS reads the
// `received` bytes first. Each read of the handshake waits as `below` does,
// its time limit included. A failed handshake says what the server did, as
// the error's kind: answered in plain LDAP, closed the connection, sent a
// certificate that does not verify (kTls), or failed below (the stream's
// own error).
std::expected<std::unique_ptr<ByteStream>, Error> StackTls(std::unique_ptr<ByteStream> below, const std::string& host,
                                                           std::string_view received);

}  // namespace tessarow::ldapclient
