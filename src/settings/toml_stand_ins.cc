#include "settings/toml_stand_ins.h"

#include "base/utf8.h"
#include "settings/text_escapes.h"

namespace tessarow::settings {
namespace {

// The code points whose white-space test reaches the gaps (found by running
// the test over U+00A0..U+FEFF), and where their stand-ins start in the
// private-use area, which the test handles.
struct Range {
  char32_t first, last;
};
constexpr Range kUntestable[] = {{0xA1, 0x499}, {0x2C5E, 0x2FFF}, {0x3001, 0x3057}, {0xFB26, 0xFEFE}};
constexpr char32_t kStandInFirst = 0xE000;
constexpr char32_t kStandInLast = [] {
  char32_t count = 0;
  for (Range r : kUntestable) count += r.last - r.first + 1;
  return kStandInFirst + count - 1;
}();

std::optional<char32_t> StandInFor(char32_t cp) {
  char32_t offset = 0;
  for (Range r : kUntestable) {
    if (cp >= r.first && cp <= r.last) return kStandInFirst + offset + (cp - r.first);
    offset += r.last - r.first + 1;
  }
  return std::nullopt;
}

char32_t OriginalOf(char32_t standIn) {
  char32_t offset = standIn - kStandInFirst;
  for (Range r : kUntestable) {
    if (offset <= r.last - r.first) return r.first + offset;
    offset -= r.last - r.first + 1;
  }
  return standIn;
}

}  // namespace

std::optional<std::string> WithTomlStandIns(std::string_view text) {
  std::string out;
  // Leaves room to grow, because a two-byte original such as U+00A1 becomes the three-byte U+E000.
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0, length = 0; i < text.size(); i += length) {
    const base::Rune rune = base::DecodeRune(text.substr(i));
    length = rune.width;
    if (!rune.valid || (rune.value >= kStandInFirst && rune.value <= kStandInLast)) return std::nullopt;
    if (std::optional<char32_t> standIn = StandInFor(rune.value)) AppendUtf8(out, *standIn);
    else out.append(text.substr(i, length));
  }
  return out;
}

std::string RestoreTomlStandIns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, length = 0; i < text.size(); i += length) {
    const base::Rune rune = base::DecodeRune(text.substr(i));
    length = rune.width;
    // Bytes that do not decode are copied as they are.
    if (!rune.valid) {
      out.push_back(text[i]);
    } else if (rune.value >= kStandInFirst && rune.value <= kStandInLast) {
      AppendUtf8(out, OriginalOf(rune.value));
    } else {
      out.append(text.substr(i, length));
    }
  }
  return out;
}

}  // namespace tessarow::settings
