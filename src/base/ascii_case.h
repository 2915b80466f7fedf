// Texts compared with ASCII letters taken without regard to their case, as a
// directory compares attribute names, object classes and the usual naming
// values; every other byte, UTF-8 included, compares as it is.
#pragma once

#include <string_view>

namespace tessarow::base {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace tessarow::base
