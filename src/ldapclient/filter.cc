// RFC 4515 text to the BER of an RFC 4511 Filter. Past the usual size as one
// file because it is one recursive-descent compiler whose steps share the
// read position and the value being unescaped, and the ready-made by-DN
// filters beside it must write the same octets with the same tags and fail
// as their texts would.
#include "ldapclient/filter.h"

#include <vector>

#include "base/ascii_case.h"
#include "base/utf8.h"
#include "ldapclient/ber_decoder.h"
#include "ldapclient/ber_encoder.h"

namespace tessarow::ldapclient {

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

Error CompileError(std::string cause) { return Error::FilterCompile(std::move(cause)); }

// An AttributeValueAssertion under `identifier` (equality, ordering, approximate).
void AppendAssertion(std::string& out, uint8_t identifier, std::string_view attribute, std::string_view value) {
  size_t mark = ber::BeginConstructed(out, identifier);
  ber::AppendOctets(out, ber::kOctetString, attribute);
  ber::AppendOctets(out, ber::kOctetString, value);
  ber::EndConstructed(out, mark);
}

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// An ASCII byte that stands for itself inside an assertion value.
bool IsPlainValueByte(uint8_t c) { return c < 0x80 && c != ')' && c != '\\' && c != '*'; }

// An ASCII byte that is part of an attribute description or matching rule:
// anything that neither ends the word nor is a parenthesis.
bool IsPlainWordByte(uint8_t c) {
  return c < 0x80 && c != '=' && c != '~' && c != '<' && c != '>' && c != ':' && c != '(' && c != ')';
}

// One character of the filter text and where it starts.
struct Character {
  char32_t value;
  size_t offset;
  size_t size;
};

// A recursive-descent compiler that writes the BER as it reads. Each step
// returns whether it succeeded; the first failure is kept in `error_`.
class FilterCompiler {
 public:
  FilterCompiler(std::string_view text, std::string& out) : text_(text), out_(out) {}

  std::expected<void, Error> CompileAll() {
    if (text_.empty() || text_[0] != '(') return std::unexpected(CompileError("ldap: filter does not start with an '('"));
    if (!Filter(0)) return std::unexpected(std::move(error_));
    if (pos_ != text_.size()) {
      return std::unexpected(CompileError("ldap: unexpected text after the filter at position " + std::to_string(pos_)));
    }
    return {};
  }

 private:
  bool Fail(std::string cause) {
    error_ = CompileError(std::move(cause));
    return false;
  }
  bool FailAt(std::string_view what, size_t position) {
    return Fail(std::string(what) + " at position " + std::to_string(position));
  }

  // Decodes the character at the current position without consuming it.
  bool Peek(Character& character) {
    if (pos_ >= text_.size()) return Fail("ldap: unexpected end of filter");
    auto first = static_cast<uint8_t>(text_[pos_]);
    if (first < 0x80) {  // nearly every character of a filter
      character = Character{first, pos_, 1};
      return true;
    }
    base::Rune rune = base::DecodeRune(text_.substr(pos_));
    if (!rune.valid || rune.value == kReplacementCharacter) return FailAt("ldap: error reading rune", pos_);
    character = Character{rune.value, pos_, rune.width};
    return true;
  }

  bool Next(Character& rune) {
    if (!Peek(rune)) return false;
    pos_ += rune.size;
    return true;
  }

  bool Expect(char32_t wanted) {
    Character rune;
    if (!Next(rune)) return false;
    if (rune.value != wanted) {
      return FailAt("ldap: expected '" + std::string(1, static_cast<char>(wanted)) + "'", rune.offset);
    }
    return true;
  }

  // Whether a constructed element may start at BER nesting `depth` (0 for
  // the outermost filter). A compiled filter must be something our own BER
  // decoder reads back, so it nests no deeper than the decoder accepts; the
  // filters the tool builds nest three levels.
  bool RoomFor(int depth, size_t position) {
    if (depth < ber::kMaxDepth) return true;
    return FailAt("ldap: filter nested more than " + std::to_string(ber::kMaxDepth) + " levels deep", position);
  }

  // One parenthesised filter whose element sits at BER nesting `depth`.
  bool Filter(int depth) {
    size_t start = pos_;
    if (!Expect('(')) return false;
    Character first;
    if (!Peek(first)) return false;
    switch (first.value) {
      case '&':
      case '|': {
        if (!RoomFor(depth, start)) return false;
        pos_ += first.size;
        size_t mark = ber::BeginConstructed(out_, first.value == '&' ? kAnd : kOr);
        for (;;) {
          Character next;
          if (!Peek(next)) return false;
          if (next.value != '(') break;
          if (!Filter(depth + 1)) return false;
        }
        ber::EndConstructed(out_, mark);
        break;
      }
      case '!': {
        if (!RoomFor(depth, start)) return false;
        pos_ += first.size;
        size_t mark = ber::BeginConstructed(out_, kNot);
        if (!Filter(depth + 1)) return false;
        ber::EndConstructed(out_, mark);
        break;
      }
      default:
        if (!Item(depth, start)) return false;
    }
    return Expect(')');
  }

  // Reads an assertion value up to the closing parenthesis into `value_`.
  // With `splitAtAsterisks`, each unescaped asterisk ends a piece, and
  // `cuts_` holds where each piece ends.
  bool Value(bool splitAtAsterisks) {
    value_.clear();
    cuts_.clear();
    for (;;) {
      // Most of a value is plain ASCII that stands for itself: take it in
      // one piece.
      size_t run = pos_;
      while (run < text_.size() && IsPlainValueByte(static_cast<uint8_t>(text_[run]))) ++run;
      value_.append(text_, pos_, run - pos_);
      pos_ = run;
      Character rune;
      if (!Peek(rune)) return false;
      if (rune.value == ')') break;
      pos_ += rune.size;
      if (rune.value == '*' && splitAtAsterisks) {
        cuts_.push_back(value_.size());
      } else if (rune.value == '\\') {
        int digits[2];
        for (int& digit : digits) {
          Character hex;
          if (!Next(hex)) return false;
          digit = HexValue(hex.value);
          if (digit < 0) return FailAt("ldap: invalid escape sequence", rune.offset);
        }
        value_.push_back(static_cast<char>(digits[0] * 16 + digits[1]));
      } else {
        value_.append(text_.substr(rune.offset, rune.size));
      }
    }
    cuts_.push_back(value_.size());
    return true;
  }

  // Reads characters up to (not including) one of `stops` or a parenthesis.
  bool Word(std::u32string_view stops, std::string_view& word) {
    size_t start = pos_;
    for (;;) {
      while (pos_ < text_.size() && IsPlainWordByte(static_cast<uint8_t>(text_[pos_]))) ++pos_;
      Character rune;
      if (!Peek(rune)) return false;
      if (stops.find(rune.value) != std::u32string_view::npos) break;
      if (rune.value == '(' || rune.value == ')') {
        return FailAt("ldap: filter item without an operator", rune.offset);
      }
      pos_ += rune.size;
    }
    word = text_.substr(start, pos_ - start);
    return true;
  }

  // A filter item; its element (at `depth`) and the parenthesis it starts at
  // (`start`) are for the nesting limit.
  bool Item(int depth, size_t start) {
    size_t itemStart = pos_;
    std::string_view attribute;
    if (!Word(U"=~<>:", attribute)) return false;
    Character op;
    if (!Next(op)) return false;
    if (op.value == ':') return RoomFor(depth, start) && Extensible(attribute);
    if (attribute.empty()) return FailAt("ldap: filter item without an attribute", itemStart);
    uint8_t identifier = kEquality;
    if (op.value != '=') {
      if (!Expect('=')) return false;
      identifier = op.value == '~' ? kApproximate : op.value == '>' ? kGreaterOrEqual : kLessOrEqual;
    }
    size_t valueStart = pos_;
    if (!Value(identifier == kEquality)) return false;

    if (cuts_.size() == 1) {
      if (!RoomFor(depth, start)) return false;
      AppendAssertion(out_, identifier, attribute, value_);
    } else if (text_.substr(valueStart, pos_ - valueStart) == "*") {
      ber::AppendOctets(out_, kPresent, attribute);
    } else {
      // SubstringFilter { type, SEQUENCE OF substrings }: two levels.
      if (!RoomFor(depth + 1, start)) return false;
      size_t mark = ber::BeginConstructed(out_, kSubstrings);
      ber::AppendOctets(out_, ber::kOctetString, attribute);
      size_t sequence = ber::BeginConstructed(out_, ber::kSequence);
      size_t from = 0;
      for (size_t i = 0; i < cuts_.size(); ++i) {
        std::string_view piece = std::string_view(value_).substr(from, cuts_[i] - from);
        from = cuts_[i];
        if (piece.empty()) continue;
        uint8_t kind = i == 0 ? kSubInitial : i + 1 == cuts_.size() ? kSubFinal : kSubAny;
        ber::AppendOctets(out_, kind, piece);
      }
      ber::EndConstructed(out_, sequence);
      ber::EndConstructed(out_, mark);
    }
    return true;
  }

  // attr[:dn][:rule]:=value, or [:dn]:rule:=value; the first colon is read.
  bool Extensible(std::string_view attribute) {
    size_t start = pos_ - 1;
    bool dnAttributes = false;
    std::string_view rule;
    for (;;) {
      Character rune;
      if (!Peek(rune)) return false;
      if (rune.value == '=') {
        pos_ += rune.size;
        break;
      }
      std::string_view word;
      if (!Word(U":=", word)) return false;
      if (!Expect(':')) return false;
      if (!dnAttributes && rule.empty() && base::EqualsIgnoringAsciiCase(word, "dn")) {
        dnAttributes = true;
      } else if (rule.empty() && !word.empty()) {
        rule = word;
      } else {
        return FailAt("ldap: invalid extensible match", start);
      }
    }
    if (attribute.empty() && rule.empty()) return FailAt("ldap: invalid extensible match", start);
    if (!Value(false)) return false;
    size_t mark = ber::BeginConstructed(out_, kExtensible);
    if (!rule.empty()) ber::AppendOctets(out_, kMatchingRule, rule);
    if (!attribute.empty()) ber::AppendOctets(out_, kMatchType, attribute);
    ber::AppendOctets(out_, kMatchValue, value_);
    if (dnAttributes) ber::AppendBoolean(out_, kDnAttributes, true);
    ber::EndConstructed(out_, mark);
    return true;
  }

  std::string_view text_;
  std::string& out_;
  size_t pos_ = 0;
  Error error_ = Error::FilterCompile({});
  std::string value_;         // the assertion value being read, unescaped
  std::vector<size_t> cuts_;  // where its pieces end
};

}  // namespace

std::expected<void, Error> CompileFilter(std::string_view text, std::string& out) {
  return FilterCompiler(text, out).CompileAll();
}

bool IsFilterText(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    base::Rune rune = base::DecodeRune(text.substr(i));
    if (!rune.valid || rune.value == kReplacementCharacter) return false;
    i += rune.width;
  }
  return true;
}

std::string EntryByDnText(std::string_view objectClass, std::string_view dn) {
  std::string text = "(&(objectClass=";
  text += objectClass;
  text += ")(distinguishedName=";
  text += EscapeFilterValue(dn);
  text += "))";
  return text;
}

std::string EntriesByDnText(std::span<const std::string_view> objectClasses, std::span<const std::string_view> dns) {
  std::string text = "(&";
  if (objectClasses.size() != 1) text += "(|";
  for (std::string_view objectClass : objectClasses) {
    text += "(objectClass=";
    text += objectClass;
    text += ')';
  }
  if (objectClasses.size() != 1) text += ')';
  text += "(|";
  for (std::string_view dn : dns) {
    text += "(distinguishedName=";
    text += EscapeFilterValue(dn);
    text += ')';
  }
  text += "))";
  return text;
}

SearchFilter SearchFilter::EntryByDn(std::string_view objectClass, std::string_view dn) {
  SearchFilter filter;
  filter.form_ = Form::kEntryByDn;
  filter.objectClass_ = objectClass;
  filter.dn_ = dn;
  return filter;
}

SearchFilter SearchFilter::EntriesByDn(std::span<const std::string_view> objectClasses,
                                       std::span<const std::string_view> dns) {
  SearchFilter filter;
  filter.form_ = Form::kEntriesByDn;
  filter.objectClasses_ = objectClasses;
  filter.dns_ = dns;
  return filter;
}

std::expected<void, Error> SearchFilter::AppendBer(std::string& out) const {
  switch (form_) {
    case Form::kText: return CompileFilter(text_, out);
    case Form::kEntryByDn: {
      // Such a DN fails as its text does, with the offset in the text: rare
      // enough to take the long way.
      if (!IsFilterText(dn_)) return CompileFilter(EntryByDnText(objectClass_, dn_), out);
      size_t all = ber::BeginConstructed(out, kAnd);
      AppendAssertion(out, kEquality, "objectClass", objectClass_);
      AppendAssertion(out, kEquality, "distinguishedName", dn_);
      ber::EndConstructed(out, all);
      return {};
    }
    case Form::kEntriesByDn: {
      for (std::string_view dn : dns_) {
        if (!IsFilterText(dn)) return CompileFilter(EntriesByDnText(objectClasses_, dns_), out);
      }
      size_t all = ber::BeginConstructed(out, kAnd);
      size_t classes = objectClasses_.size() == 1 ? 0 : ber::BeginConstructed(out, kOr);
      for (std::string_view objectClass : objectClasses_) AppendAssertion(out, kEquality, "objectClass", objectClass);
      if (objectClasses_.size() != 1) ber::EndConstructed(out, classes);
      size_t any = ber::BeginConstructed(out, kOr);
      for (std::string_view dn : dns_) AppendAssertion(out, kEquality, "distinguishedName", dn);
      ber::EndConstructed(out, any);
      ber::EndConstructed(out, all);
      return {};
    }
  }
  return {};
}

std::string EscapeFilterValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto special = [](char c) { return c == '\\' || c == '*' || c == '(' || c == ')' || c == '\0'; };
  std::string escaped;
  escaped.reserve(value.size() + 6);
  size_t from = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (!special(value[i])) continue;
    auto byte = static_cast<uint8_t>(value[i]);
    escaped.append(value, from, i - from);
    const char code[3] = {'\\', kHex[byte >> 4], kHex[byte & 0xF]};
    escaped.append(code, 3);
    from = i + 1;
  }
  escaped.append(value, from);
  return escaped;
}

}  // namespace tessarow::ldapclient
