/*
 * Helpers the hand-written readers use for escape sequences: code points are encoded as UTF-8, and
 * runs of hex digits are read as numbers.
 */
#include "settings/text_escapes.h"

namespace tessarow::settings {

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // Replaced before encoding so the output stays valid UTF-8; a lone surrogate would otherwise
  // pass into the three-byte branch.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  // The lead byte carries the length: U+00E9 gives 0xC3 0xA9, and U+20AC gives 0xE2 0x82 0xAC.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
  // Empty input is refused rather than read as 0.
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // Letter case is ignored, so "1F" and "1f" both give 31.
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

}  // namespace tessarow::settings
