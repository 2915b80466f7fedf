#include "ldapclient/server_address.h"

#include <cctype>

namespace tessarow::ldapclient {

namespace {

// `text` in double quotes, with control characters escaped, so that a
// refusal stays one line whatever the setting holds.
std::string Quoted(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::unexpected<Error> Refused(std::string_view problem, std::string_view address) {
  return std::unexpected(Error::Network(Error::Kind::kAddress, std::string(problem) + " in server address " +
                                                                   Quoted(address) + ": expected " +
                                                                   std::string(kServerAddressForms)));
}

// A port must be a decimal number from 1 to 65535: a name from the services
// database, or a number the resolver would wrap, is a typo here.
std::expected<void, Error> CheckPort(std::string_view port, std::string_view address) {
  if (port.empty()) return Refused("no port after the colon", address);
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return Refused("port " + Quoted(port) + " is not a number", address);
    if (value <= 65535) value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return Refused("port " + Quoted(port) + " is out of range", address);
  return {};
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "ldap://..." and "ldaps://...": the scheme picks the security and the
// default port; the authority is a host or a bracketed IPv6 literal with an
// optional port. A lone "/" after it (the root, as URLs are often written)
// is allowed; anything more would be ignored, so it is refused.
std::expected<ServerAddress, Error> ParseUrl(std::string_view address, size_t separator) {
  ServerAddress parsed;
  std::string scheme = Lower(address.substr(0, separator));
  std::string_view defaultPort;
  if (scheme == "ldap") {
    parsed.security = Security::kStartTls;
    defaultPort = "389";
  } else if (scheme == "ldaps") {
    parsed.security = Security::kTls;
    defaultPort = "636";
  } else {
    return Refused("unknown scheme " + Quoted(address.substr(0, separator)), address);
  }
  std::string_view rest = address.substr(separator + 3);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (end != std::string_view::npos && rest.substr(end) != "/")
    return Refused("a path or query after the host", address);

  std::string_view host = authority;
  std::string_view port = defaultPort;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return Refused("missing ']'", address);
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Refused("unexpected text after ']'", address);
      port = after.substr(1);
      if (auto checked = CheckPort(port, address); !checked) return std::unexpected(checked.error());
    }
  } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.find(':') != std::string_view::npos)
      return Refused("too many colons (put an IPv6 address in [])", address);
    if (auto checked = CheckPort(port, address); !checked) return std::unexpected(checked.error());
  }
  if (host.empty()) return Refused("no host", address);
  parsed.hostPort = HostPort{std::string(host), std::string(port)};
  return parsed;
}

}  // namespace

std::expected<ServerAddress, Error> ParseServerAddress(std::string_view address) {
  if (address.find_first_of(" \t\n\v\f\r") != std::string_view::npos) return Refused("white space", address);
  if (size_t separator = address.find("://"); separator != std::string_view::npos) return ParseUrl(address, separator);
  auto parts = SplitAddress(address);
  if (!parts) return std::unexpected(std::move(parts.error()));
  if (auto checked = CheckPort(parts->port, address); !checked) return std::unexpected(checked.error());
  return ServerAddress{std::move(*parts), Security::kStartTls};
}

std::string ShowHostPort(const HostPort& hostPort) {
  if (hostPort.host.find(':') != std::string::npos) return "[" + hostPort.host + "]:" + hostPort.port;
  return hostPort.host + ":" + hostPort.port;
}

}  // namespace tessarow::ldapclient
