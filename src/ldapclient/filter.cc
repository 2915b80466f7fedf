#include "ldapclient/filter.h"

#include <vector>

#include "ldapclient/ber_encoder.h"

namespace ldapclient {

namespace {

constexpr uint8_t kAnd = 0xA0;
constexpr uint8_t kOr = 0xA1;
constexpr uint8_t kNot = 0xA2;
constexpr uint8_t kEquality = 0xA3;
constexpr uint8_t kSubstrings = 0xA4;
constexpr uint8_t kGreaterOrEqual = 0xA5;
constexpr uint8_t kLessOrEqual = 0xA6;
constexpr uint8_t kPresent = 0x87;
constexpr uint8_t kApproximate = 0xA8;
constexpr uint8_t kExtensible = 0xA9;
constexpr uint8_t kSubInitial = 0x80;
constexpr uint8_t kSubAny = 0x81;
constexpr uint8_t kSubFinal = 0x82;
constexpr uint8_t kMatchingRule = 0x81;
constexpr uint8_t kMatchType = 0x82;
constexpr uint8_t kMatchValue = 0x83;
constexpr uint8_t kDnAttributes = 0x84;

constexpr char32_t kReplacementCharacter = 0xFFFD;
// Filters the tool builds nest two levels; this only stops runaway input.
constexpr int kMaxFilterDepth = 256;

Error CompileError(std::string cause) { return DirectoryError(kFilterCompileError, std::move(cause)); }

// Length of the well-formed UTF-8 sequence at the front of `s` (RFC 3629:
// no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
size_t Utf8SequenceLength(std::string_view s, char32_t* rune) {
  auto at = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t b0 = at(0);
  if (b0 < 0x80) {
    *rune = b0;
    return 1;
  }
  size_t n;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  if (at(1) < lo || at(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  char32_t value = b0 & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) value = (value << 6) | (at(i) & 0x3F);
  *rune = value;
  return n;
}

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One character of the filter text and where it starts.
struct Rune {
  char32_t value;
  size_t offset;
  size_t size;
};

// A recursive-descent compiler that writes the BER as it reads.
class FilterCompiler {
 public:
  FilterCompiler(std::string_view text, std::string& out) : text_(text), out_(out) {}

  std::expected<void, Error> CompileAll() {
    if (text_.empty() || text_[0] != '(') return std::unexpected(CompileError("ldap: filter does not start with an '('"));
    if (auto ok = Filter(0); !ok) return ok;
    if (pos_ != text_.size()) {
      return std::unexpected(CompileError("ldap: unexpected text after the filter at position " + std::to_string(pos_)));
    }
    return {};
  }

 private:
  // Decodes the character at the current position without consuming it.
  std::expected<Rune, Error> Peek() const {
    if (pos_ >= text_.size()) return std::unexpected(CompileError("ldap: unexpected end of filter"));
    char32_t value = 0;
    size_t size = Utf8SequenceLength(text_.substr(pos_), &value);
    if (size == 0 || value == kReplacementCharacter) {
      return std::unexpected(CompileError("ldap: error reading rune at position " + std::to_string(pos_)));
    }
    return Rune{value, pos_, size};
  }

  std::expected<Rune, Error> Next() {
    auto rune = Peek();
    if (rune) pos_ += rune->size;
    return rune;
  }

  std::expected<void, Error> Expect(char32_t wanted) {
    auto rune = Next();
    if (!rune) return std::unexpected(rune.error());
    if (rune->value != wanted) {
      return std::unexpected(CompileError("ldap: expected '" + std::string(1, static_cast<char>(wanted)) +
                                          "' at position " + std::to_string(rune->offset)));
    }
    return {};
  }

  std::expected<void, Error> Filter(int depth) {
    if (depth > kMaxFilterDepth) return std::unexpected(CompileError("ldap: filter nested too deeply"));
    if (auto ok = Expect('('); !ok) return ok;
    auto first = Peek();
    if (!first) return std::unexpected(first.error());
    switch (first->value) {
      case '&':
      case '|': {
        pos_ += first->size;
        size_t mark = ber::BeginConstructed(out_, first->value == '&' ? kAnd : kOr);
        for (;;) {
          auto next = Peek();
          if (!next) return std::unexpected(next.error());
          if (next->value != '(') break;
          if (auto ok = Filter(depth + 1); !ok) return ok;
        }
        ber::EndConstructed(out_, mark);
        break;
      }
      case '!': {
        pos_ += first->size;
        size_t mark = ber::BeginConstructed(out_, kNot);
        if (auto ok = Filter(depth + 1); !ok) return ok;
        ber::EndConstructed(out_, mark);
        break;
      }
      default:
        if (auto ok = Item(); !ok) return ok;
    }
    return Expect(')');
  }

  // Reads an assertion value up to the closing parenthesis. With
  // `splitAtAsterisks`, each unescaped asterisk starts a new piece.
  std::expected<std::vector<std::string>, Error> Value(bool splitAtAsterisks) {
    std::vector<std::string> pieces(1);
    for (;;) {
      auto rune = Peek();
      if (!rune) return std::unexpected(rune.error());
      if (rune->value == ')') return pieces;
      pos_ += rune->size;
      if (rune->value == '*' && splitAtAsterisks) {
        pieces.emplace_back();
      } else if (rune->value == '\\') {
        int digits[2];
        for (int& digit : digits) {
          auto hex = Next();
          if (!hex) return std::unexpected(hex.error());
          digit = HexValue(hex->value);
          if (digit < 0) {
            return std::unexpected(
                CompileError("ldap: invalid escape sequence at position " + std::to_string(rune->offset)));
          }
        }
        pieces.back().push_back(static_cast<char>(digits[0] * 16 + digits[1]));
      } else {
        pieces.back().append(text_.substr(rune->offset, rune->size));
      }
    }
  }

  // Reads characters up to (not including) one of `stops` or a parenthesis.
  std::expected<std::string_view, Error> Word(std::u32string_view stops) {
    size_t start = pos_;
    for (;;) {
      auto rune = Peek();
      if (!rune) return std::unexpected(rune.error());
      if (stops.find(rune->value) != std::u32string_view::npos) break;
      if (rune->value == '(' || rune->value == ')') {
        return std::unexpected(CompileError("ldap: filter item without an operator at position " +
                                            std::to_string(rune->offset)));
      }
      pos_ += rune->size;
    }
    return text_.substr(start, pos_ - start);
  }

  std::expected<void, Error> Item() {
    size_t itemStart = pos_;
    auto attribute = Word(U"=~<>:");
    if (!attribute) return std::unexpected(attribute.error());
    auto op = Next();
    if (!op) return std::unexpected(op.error());
    if (op->value == ':') return Extensible(*attribute);
    if (attribute->empty()) {
      return std::unexpected(
          CompileError("ldap: filter item without an attribute at position " + std::to_string(itemStart)));
    }
    uint8_t identifier = kEquality;
    if (op->value != '=') {
      if (auto ok = Expect('='); !ok) return ok;
      identifier = op->value == '~' ? kApproximate : op->value == '>' ? kGreaterOrEqual : kLessOrEqual;
    }
    size_t valueStart = pos_;
    auto pieces = Value(identifier == kEquality);
    if (!pieces) return std::unexpected(pieces.error());

    if (pieces->size() == 1) {
      size_t mark = ber::BeginConstructed(out_, identifier);
      ber::AppendOctets(out_, ber::kOctetString, *attribute);
      ber::AppendOctets(out_, ber::kOctetString, pieces->front());
      ber::EndConstructed(out_, mark);
    } else if (text_.substr(valueStart, pos_ - valueStart) == "*") {
      ber::AppendOctets(out_, kPresent, *attribute);
    } else {
      size_t mark = ber::BeginConstructed(out_, kSubstrings);
      ber::AppendOctets(out_, ber::kOctetString, *attribute);
      size_t sequence = ber::BeginConstructed(out_, ber::kSequence);
      for (size_t i = 0; i < pieces->size(); ++i) {
        const std::string& piece = (*pieces)[i];
        if (piece.empty()) continue;
        uint8_t kind = i == 0 ? kSubInitial : i + 1 == pieces->size() ? kSubFinal : kSubAny;
        ber::AppendOctets(out_, kind, piece);
      }
      ber::EndConstructed(out_, sequence);
      ber::EndConstructed(out_, mark);
    }
    return {};
  }

  // attr[:dn][:rule]:=value, or [:dn]:rule:=value; the first colon is read.
  std::expected<void, Error> Extensible(std::string_view attribute) {
    size_t start = pos_ - 1;
    bool dnAttributes = false;
    std::string_view rule;
    for (;;) {
      auto rune = Peek();
      if (!rune) return std::unexpected(rune.error());
      if (rune->value == '=') {
        pos_ += rune->size;
        break;
      }
      auto word = Word(U":=");
      if (!word) return std::unexpected(word.error());
      if (auto ok = Expect(':'); !ok) return ok;
      if (!dnAttributes && rule.empty() && EqualsIgnoringCase(*word, "dn")) {
        dnAttributes = true;
      } else if (rule.empty() && !word->empty()) {
        rule = *word;
      } else {
        return std::unexpected(
            CompileError("ldap: invalid extensible match at position " + std::to_string(start)));
      }
    }
    if (attribute.empty() && rule.empty()) {
      return std::unexpected(CompileError("ldap: invalid extensible match at position " + std::to_string(start)));
    }
    auto pieces = Value(false);
    if (!pieces) return std::unexpected(pieces.error());
    size_t mark = ber::BeginConstructed(out_, kExtensible);
    if (!rule.empty()) ber::AppendOctets(out_, kMatchingRule, rule);
    if (!attribute.empty()) ber::AppendOctets(out_, kMatchType, attribute);
    ber::AppendOctets(out_, kMatchValue, pieces->front());
    if (dnAttributes) ber::AppendBoolean(out_, kDnAttributes, true);
    ber::EndConstructed(out_, mark);
    return {};
  }

  std::string_view text_;
  std::string& out_;
  size_t pos_ = 0;
};

}  // namespace

std::expected<void, Error> CompileFilter(std::string_view text, std::string& out) {
  return FilterCompiler(text, out).CompileAll();
}

std::string EscapeFilterValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    if (c == '\\' || c == '*' || c == '(' || c == ')' || c == '\0') {
      uint8_t byte = static_cast<uint8_t>(c);
      escaped.push_back('\\');
      escaped.push_back(kHex[byte >> 4]);
      escaped.push_back(kHex[byte & 0xF]);
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

}  // namespace ldapclient
