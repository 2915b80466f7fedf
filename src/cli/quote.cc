/*
 * Escapes text for error messages. AppendEscaped handles one character at a time, writing it as it
 * is or as an escape. Quote, QuoteLetter and FormatTopicList wrap its output in double quotes, in
 * single quotes, or in a bracketed list. The list backquotes a word instead when CanBackquote
 * allows.
 */
#include "cli/quote.h"

#include "base/utf8.h"
#include "cli/printable.h"

namespace tessarow::cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, char32_t value, int digits) {
  // Writes the low `digits` hex digits, highest first: 0x1F with 2 digits gives "1f".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHexDigits[(value >> shift) & 0xF]);
}

// Appends the escaped form of the character at the start of `text` and
// returns how many bytes it consumed.
size_t AppendEscaped(std::string& out, std::string_view text, char quote) {
  const base::Rune rune = base::DecodeRune(text);
  // A byte that starts no valid character is escaped alone, and decoding resumes at the next byte,
  // so each bad byte becomes four output characters.
  if (!rune.valid) {
    out += "\\x";
    AppendHex(out, static_cast<unsigned char>(text[0]), 2);
    return 1;
  }
  const char32_t c = rune.value;
  // The quote and the backslash are both one byte, hence the return of 1.
  if (c == static_cast<char32_t>(quote) || c == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
    return 1;
  }
  if (IsPrintable(c)) {
    out.append(text.substr(0, rune.width));
    return rune.width;
  }
  switch (c) {
    case '\a': out += "\\a"; return 1;
    case '\b': out += "\\b"; return 1;
    case '\t': out += "\\t"; return 1;
    case '\n': out += "\\n"; return 1;
    case '\v': out += "\\v"; return 1;
    case '\f': out += "\\f"; return 1;
    case '\r': out += "\\r"; return 1;
    default: break;
  }
  // Remaining controls take two hex digits, so 0x01 gives \x01. Other hidden characters take four
  // digits up to U+FFFF and eight beyond it.
  if (c < 0x20 || c == 0x7F) {
    out += "\\x";
    AppendHex(out, c, 2);
  } else if (c <= 0xFFFF) {
    out += "\\u";
    AppendHex(out, c, 4);
  } else {
    out += "\\U";
    AppendHex(out, c, 8);
  }
  return rune.width;
}

// C0 controls, DEL and the C1 range up to 0x9F.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool CanBackquote(std::string_view word) {
  while (!word.empty()) {
    const base::Rune rune = base::DecodeRune(word);
    if (!rune.valid || rune.value == '`' || (IsControl(rune.value) && rune.value != '\t')) return false;
    word.remove_prefix(rune.width);
  }
  return true;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) text.remove_prefix(AppendEscaped(out, text, '"'));
  out.push_back('"');
  return out;
}

std::string QuoteLetter(char letter) {
  std::string out = "'";
  AppendEscaped(out, std::string_view(&letter, 1), '\'');
  out.push_back('\'');
  return out;
}

std::string FormatList(std::span<const std::string> words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out += words[i];
  }
  out.push_back(']');
  return out;
}

std::string FormatTopicList(std::span<const std::string> words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.push_back(' ');
    if (CanBackquote(words[i])) {
      out.push_back('`');
      out += words[i];
      out.push_back('`');
    } else {
      out += Quote(words[i]);
    }
  }
  out.push_back(']');
  return out;
}

}  // namespace tessarow::cli
