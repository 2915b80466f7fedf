// Hand-written octets for the directory client's tests: "30 1D 02 01" style
// hex in, bytes out, and back for readable failure messages.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace test_bytes {

// Bytes from hex pairs; spaces are ignored. Quoted text ('...') is taken as
// its own bytes, so "04 02 'cn'" is 04 02 63 6E.
inline std::string Bytes(std::string_view hex) {
  std::string out;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex digit");
  };
  for (size_t i = 0; i < hex.size();) {
    char c = hex[i];
    if (c == ' ' || c == '\n') {
      ++i;
    } else if (c == '\'') {
      size_t end = hex.find('\'', i + 1);
      if (end == std::string_view::npos) throw std::invalid_argument("unclosed quote");
      out.append(hex.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      if (i + 1 >= hex.size()) throw std::invalid_argument("odd hex");
      out.push_back(static_cast<char>(nibble(c) * 16 + nibble(hex[i + 1])));
      i += 2;
    }
  }
  return out;
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    out.push_back(kDigits[static_cast<unsigned char>(c) & 0xF]);
  }
  return out;
}

}  // namespace test_bytes
