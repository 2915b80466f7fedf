// The printable-character test used when quoting text.
#pragma once

namespace tessarow::cli {

// Whether `rune` can be shown as it is: letters, marks, numbers, punctuation,
// symbols and the ASCII space; not controls, format characters, separators
// other than the space, private-use characters or noncharacters.
bool IsPrintable(char32_t rune);

}  // namespace tessarow::cli
