// Server addresses as the settings hold them: "host:port", with an IPv6
// literal in square brackets ("[::1]:389").
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// The two parts of a server address; `host` is without brackets.
struct HostPort {
  std::string host;
  std::string port;
};

// Splits at the last colon. Fails with a network error (code 200) that
// describes the fault when there is no port.
std::expected<HostPort, Error> SplitAddress(std::string_view address);

// Whether `host` is an IPv4 or IPv6 address literal rather than a name.
bool IsIpLiteral(const std::string& host);

}  // namespace tessarow::ldapclient
