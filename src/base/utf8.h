// UTF-8 decoding shared by the layers that must judge text byte by byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessarow::base {

// One decoded character: its code point and the number of bytes it took.
// An invalid or truncated sequence decodes as `valid == false` of width 1, so
// a caller can step over bad input one byte at a time.
struct Rune {
  char32_t value = 0;
  size_t width = 1;
  bool valid = false;
};

// Decodes the character at the start of `text` (which must not be empty).
// Overlong forms, surrogates and values above U+10FFFF are invalid.
Rune DecodeRune(std::string_view text);

// True when `text` is well-formed UTF-8: shortest forms only, no surrogate
// halves, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace tessarow::base
