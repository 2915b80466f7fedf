/*
 * Splits a server address into host and port, taking a bracketed IPv6 literal apart from its port.
 * Also tells IP literals from host names by trying inet_pton for both families.
 */
#include "ldapclient/address.h"

#include <arpa/inet.h>

namespace tessarow::ldapclient {

std::expected<HostPort, Error> SplitAddress(std::string_view address) {
  auto quoted = [&] { return "\"" + std::string(address) + "\""; };
  HostPort parts;
  std::string_view rest;
  // Example: "[::1]:389" gives host ::1 and port 389, while "[::1]" fails for having no port.
  if (!address.empty() && address.front() == '[') {
    size_t close = address.find(']');
    if (close == std::string_view::npos)
      return std::unexpected(Error::Network(Error::Kind::kAddress, "missing ']' in server address " + quoted()));
    parts.host = std::string(address.substr(1, close - 1));
    rest = address.substr(close + 1);
    if (rest.empty())
      return std::unexpected(Error::Network(Error::Kind::kAddress, "no port in server address " + quoted()));
    if (rest.front() != ':')
      return std::unexpected(
          Error::Network(Error::Kind::kAddress, "unexpected text after ']' in server address " + quoted()));
    rest.remove_prefix(1);
  } else {
    // Without brackets the last colon splits. A colon left in the host means an unbracketed IPv6
    // literal, so "::1:389" is refused.
    size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
      return std::unexpected(Error::Network(Error::Kind::kAddress, "no port in server address " + quoted()));
    std::string_view host = address.substr(0, colon);
    if (host.find(':') != std::string_view::npos) {
      return std::unexpected(Error::Network(
          Error::Kind::kAddress, "too many colons in server address " + quoted() + " (put an IPv6 address in [])"));
    }
    parts.host = std::string(host);
    rest = address.substr(colon + 1);
  }
  // Reached from both branches: "host:" and "[::1]:" have an empty port.
  if (rest.empty())
    return std::unexpected(Error::Network(Error::Kind::kAddress, "no port in server address " + quoted()));
  parts.port = std::string(rest);
  return parts;
}

bool IsIpLiteral(const std::string& host) {
  // Sixteen bytes fit an IPv6 address; the parsed bytes are discarded and only the return value
  // counts.
  unsigned char scratch[16];
  return inet_pton(AF_INET, host.c_str(), scratch) == 1 || inet_pton(AF_INET6, host.c_str(), scratch) == 1;
}

}  // namespace tessarow::ldapclient
