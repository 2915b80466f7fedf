// Telling the user what a server speaks when its first bytes are no LDAP
// message: a TLS record (the port wants TLS from the first byte), a line of
// text (an SSH or HTTP server, say), or other bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessarow::ldapclient {

// Text lines from the server are shown cut to this many bytes.
inline constexpr size_t kForeignLineBytes = 60;

// What the server's first `bytes` are, as the end of a sentence that begins
// "<address> does not answer as an LDAP server: ". `insideTls` tells that
// they came through TLS already, so a TLS record there is no hint to use
// ldaps; `address` is "host:port" for that hint.
std::string DescribeForeignBytes(std::string_view bytes, bool insideTls, std::string_view address);

// The first line of `bytes` (up to a line feed), without control
// characters or bytes that are not UTF-8, cut to at most `limit` bytes at a
// character's end.
std::string CleanFirstLine(std::string_view bytes, size_t limit);

}  // namespace tessarow::ldapclient
