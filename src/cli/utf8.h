// The printable-character test used when quoting text, with the UTF-8
// decoding it goes with.
#pragma once

#include "base/utf8.h"

namespace tessarow::cli {

using base::DecodeRune;
using base::Rune;

// Whether `rune` can be shown as it is: letters, marks, numbers, punctuation,
// symbols and the ASCII space; not controls, format characters, separators
// other than the space, private-use characters or noncharacters.
bool IsPrintable(char32_t rune);

}  // namespace tessarow::cli
