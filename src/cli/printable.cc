#include "cli/printable.h"

#include <algorithm>
#include <array>

namespace tessarow::cli {

namespace {

// Closed ranges of characters that are never shown as they are: C1 controls,
// non-ASCII spaces and line/paragraph separators, format characters,
// private-use areas, noncharacters and the large unassigned planes.
struct Range {
  char32_t first;
  char32_t last;
};

constexpr std::array kHidden{
    Range{0x0080, 0x00A0},   Range{0x00AD, 0x00AD},   Range{0x0600, 0x0605},   Range{0x061C, 0x061C},
    Range{0x06DD, 0x06DD},   Range{0x070F, 0x070F},   Range{0x0890, 0x0891},   Range{0x08E2, 0x08E2},
    Range{0x1680, 0x1680},   Range{0x180E, 0x180E},   Range{0x2000, 0x200F},   Range{0x2028, 0x202F},
    Range{0x205F, 0x2064},   Range{0x2066, 0x206F},   Range{0x3000, 0x3000},   Range{0xD800, 0xF8FF},
    Range{0xFDD0, 0xFDEF},   Range{0xFEFF, 0xFEFF},   Range{0xFFF0, 0xFFFB},   Range{0xFFFE, 0xFFFF},
    Range{0x110BD, 0x110BD}, Range{0x110CD, 0x110CD}, Range{0x13430, 0x1343F}, Range{0x1BCA0, 0x1BCA3},
    Range{0x1D173, 0x1D17A}, Range{0x323B0, 0xE00FF}, Range{0xE01F0, 0x10FFFF},
};

}  // namespace

bool IsPrintable(char32_t rune) {
  if (rune < 0x80) return rune >= 0x20 && rune != 0x7F;
  // Every plane ends in two noncharacters.
  if ((rune & 0xFFFE) == 0xFFFE) return false;
  auto it = std::upper_bound(kHidden.begin(), kHidden.end(), rune,
                             [](char32_t r, const Range& range) { return r < range.first; });
  if (it == kHidden.begin()) return true;
  --it;
  return rune > it->last;
}

}  // namespace tessarow::cli
