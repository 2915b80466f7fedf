// UTF-8 decoding and the printable-character test used when quoting text.
#pragma once

#include <cstddef>
#include <string_view>

namespace cli {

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

// Whether `rune` can be shown as it is: letters, marks, numbers, punctuation,
// symbols and the ASCII space; not controls, format characters, separators
// other than the space, private-use characters or noncharacters.
bool IsPrintable(char32_t rune);

}  // namespace cli
