#include "settings/toml_stand_ins.h"

#include "settings/text_escapes.h"

namespace settings {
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

// Decodes the UTF-8 sequence at `text[i]`; nullopt when it is malformed
// (overlong, surrogate, beyond U+10FFFF, cut short).
std::optional<char32_t> DecodeAt(std::string_view text, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  char32_t cp;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F, minimum = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F, minimum = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07, minimum = 0x10000;
  else return std::nullopt;
  if (text.size() - i < length) return std::nullopt;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

}  // namespace

std::optional<std::string> WithTomlStandIns(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0, length = 0; i < text.size(); i += length) {
    std::optional<char32_t> cp = DecodeAt(text, i, length);
    if (!cp || (*cp >= kStandInFirst && *cp <= kStandInLast)) return std::nullopt;
    if (std::optional<char32_t> standIn = StandInFor(*cp)) AppendUtf8(out, *standIn);
    else out.append(text.substr(i, length));
  }
  return out;
}

std::string RestoreTomlStandIns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, length = 0; i < text.size(); i += length) {
    std::optional<char32_t> cp = DecodeAt(text, i, length);
    if (!cp) {
      length = 1;
      out.push_back(text[i]);
    } else if (*cp >= kStandInFirst && *cp <= kStandInLast) {
      AppendUtf8(out, OriginalOf(*cp));
    } else {
      out.append(text.substr(i, length));
    }
  }
  return out;
}

}  // namespace settings
