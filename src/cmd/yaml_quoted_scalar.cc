#include "cmd/yaml_quoted_scalar.h"

#include "base/utf8.h"

namespace tessarow::cmd {
namespace {

bool NeedsUnicodeEscape(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFFFE || c == 0xFFFF;
}

}  // namespace

std::string QuoteYamlScalar(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    base::Rune rune = base::DecodeRune(text);
    char32_t c = rune.value;
    if (rune.valid && (c == '\\' || c == '"')) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (rune.valid && NeedsUnicodeEscape(c)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
    } else {
      // Callers check validity first; a stray byte would be kept, not lost.
      out.append(text.substr(0, rune.width));
    }
    // Advances by the decoded width, so a multi-byte rune is consumed whole.
    text.remove_prefix(rune.width);
  }
  out.push_back('"');
  return out;
}

std::string SettingsLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += ": ";
  line += QuoteYamlScalar(value);
  line.push_back('\n');
  return line;
}

}  // namespace tessarow::cmd
