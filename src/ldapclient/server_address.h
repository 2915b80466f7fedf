// The forms `ldapserv` may take, and how each is reached: "host:port" and
// "[IPv6]:port" (StartTLS, as ever), "ldap://host[:port]" (StartTLS, port
// 389 by default) and "ldaps://host[:port]" (TLS from the first byte, port
// 636 by default). Every form is checked whole before any name is resolved.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "ldapclient/address.h"
#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// How the connection is secured before the bind.
enum class Security {
  kStartTls,  // plain LDAP, then the StartTLS extended operation
  kTls,       // TLS from the first byte (ldaps)
};

struct ServerAddress {
  HostPort hostPort;  // host without brackets; port as decimal digits from 1 to 65535
  Security security = Security::kStartTls;
};

// The forms a refusal names, for the one line it makes.
inline constexpr std::string_view kServerAddressForms =
    "host:port, [IPv6]:port, ldap://host[:port] or ldaps://host[:port], with a port from 1 to 65535";

// Parses `address`, or fails with a network error (code 200) that quotes it
// and names the expected forms. A "host:port" fault that the plain split
// already describes (no port, too many colons, a bracket) keeps that text.
std::expected<ServerAddress, Error> ParseServerAddress(std::string_view address);

// "host:port", with an IPv6 literal in brackets: the address as messages show it.
std::string ShowHostPort(const HostPort& hostPort);

}  // namespace tessarow::ldapclient
