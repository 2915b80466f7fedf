/*
 * Compares texts byte by byte with only A to Z folded to lower case, so texts of different lengths
 * never match.
 */
#include "base/ascii_case.h"

namespace tessarow::base {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  // The length is checked first, so substr never cuts a text shorter than the prefix.
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tessarow::base
