#include "ldap/dn_text.h"

#include "base/ascii_case.h"

namespace tessarow::ldap {
namespace {

// The value of a hex digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> FirstComponentValue(std::string_view dn, std::string_view type) {
  // The component is a '+'-joined set of type=value pairs (RFC 4514 2.2);
  // a backslash escapes one character or gives two hex digits.
  size_t at = 0;
  while (at <= dn.size()) {
    size_t equals = dn.find('=', at);
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view name = dn.substr(at, equals - at);
    std::string value;
    size_t i = equals + 1;
    for (; i < dn.size() && dn[i] != ',' && dn[i] != '+'; ++i) {
      if (dn[i] != '\\' || i + 1 >= dn.size()) {
        value += dn[i];
      } else if (i + 2 < dn.size() && HexDigit(dn[i + 1]) >= 0 && HexDigit(dn[i + 2]) >= 0) {
        value += static_cast<char>(HexDigit(dn[i + 1]) * 16 + HexDigit(dn[i + 2]));
        i += 2;
      } else {
        value += dn[++i];
      }
    }
    if (base::EqualsIgnoringAsciiCase(name, type)) return value;
    if (i >= dn.size() || dn[i] == ',') return std::nullopt;
    at = i + 1;
  }
  return std::nullopt;
}

std::string DnKey(std::string_view dn) {
  // Written in place, at most three bytes for each byte of the DN: the
  // nested walk makes a key for every link value and every entry it reads,
  // and `members -a 999999999999 -e --nested` over bench/run's teams took
  // 437.6 M instructions with the key appended byte by byte, 392.5 M so
  // (callgrind).
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.resize_and_overwrite(dn.size() * 3, [dn](char* out, size_t) {
    char* const start = out;
    for (size_t i = 0; i < dn.size(); ++i) {
      auto byte = static_cast<unsigned char>(dn[i]);
      if (byte == ',' || byte == '+' || byte == '=') {
        *out++ = static_cast<char>(byte);
        continue;
      }
      if (byte == '\\' && i + 1 < dn.size()) {
        if (i + 2 < dn.size() && HexDigit(dn[i + 1]) >= 0 && HexDigit(dn[i + 2]) >= 0) {
          byte = static_cast<unsigned char>(HexDigit(dn[i + 1]) * 16 + HexDigit(dn[i + 2]));
          i += 2;
        } else {
          byte = static_cast<unsigned char>(dn[++i]);
        }
      }
      if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
          byte == ' ' || byte >= 0x80) {
        *out++ = base::LowerAscii(static_cast<char>(byte));
      } else {
        *out++ = '\\';
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 0xF];
      }
    }
    return static_cast<size_t>(out - start);
  });
  return key;
}

}  // namespace tessarow::ldap
