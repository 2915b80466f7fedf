// HCL settings files: attributes ("key = value"), blocks ("key "label" { }"),
// strings, heredocs, numbers, booleans, lists and objects. Anything else is a
// syntax error.

#include <charconv>
#include <cstdlib>

#include "settings/hcl_lexer.h"
#include "settings/reader.h"

namespace tessarow::settings {
namespace {

using hcl::Token;
using hcl::TokenType;

// Puts `value` under `key`; a mapping stored over a mapping merges into it
// (later keys win), so repeated blocks of one name add up.
void Store(Mapping& into, const std::string& key, Value value) {
  std::string lower = LowerAscii(key);
  auto it = into.entries.find(lower);
  if (it == into.entries.end() || it->second.kind != Kind::kMapping || value.kind != Kind::kMapping) {
    into.entries.insert_or_assign(std::move(lower), std::move(value));
    return;
  }
  // Both sides were built by this reader and are not shared yet.
  for (auto& [k, v] : value.mapping->entries) Store(*it->second.mapping, k, std::move(v));
}

// Recursive descent over the tokens; `depth_` bounds the nesting.
class Parser {
 public:
  Parser(std::string_view bytes, std::vector<Token> tokens) : bytes_(bytes), tokens_(std::move(tokens)) {}

  // A refusal points at the token where the parse stopped, or at the end.
  ReadResult Run() {
    Mapping top;
    if (!ObjectBody(top, /*closed=*/false)) {
      size_t offset = pos_ < tokens_.size() ? tokens_[pos_].offset : bytes_.size();
      return std::unexpected(ErrorAt(bytes_, offset, "syntax error"));
    }
    return top;
  }

 private:
  const Token* Peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
  bool At(TokenType type) const { return Peek() && Peek()->type == type; }

  // Items up to the end of input, or up to the closing brace when `closed`.
  bool ObjectBody(Mapping& into, bool closed) {
    while (true) {
      if (!Peek()) return !closed;
      if (At(TokenType::kRBrace)) {
        if (!closed) return false;
        ++pos_;
        return true;
      }
      if (!Item(into)) return false;
      if (At(TokenType::kComma)) ++pos_;
    }
  }

  // keys ("=" value | "{" body "}"): one key may take either form, several
  // keys (a block with labels) need the braces.
  bool Item(Mapping& into) {
    std::vector<std::string> keys;
    while (At(TokenType::kIdent) || At(TokenType::kString)) keys.push_back(tokens_[pos_++].text);
    if (keys.empty()) return false;
    Value value;
    if (At(TokenType::kAssign)) {
      if (keys.size() != 1) return false;
      ++pos_;
      if (!ParseValue(value)) return false;
    } else if (At(TokenType::kLBrace)) {
      if (!Object(value)) return false;
    } else {
      return false;
    }
    if (static_cast<int>(keys.size()) + depth_ > kMaxNesting) return false;
    for (size_t i = keys.size() - 1; i > 0; --i) {
      Mapping wrapper;
      Store(wrapper, keys[i], std::move(value));
      value = Value::FromMapping(std::move(wrapper));
    }
    Store(into, keys[0], std::move(value));
    return true;
  }

  bool Object(Value& out) {
    if (++depth_ > kMaxNesting) return false;
    ++pos_;
    Mapping mapping;
    if (!ObjectBody(mapping, /*closed=*/true)) return false;
    --depth_;
    out = Value::FromMapping(std::move(mapping));
    return true;
  }

  bool List(Value& out) {
    if (++depth_ > kMaxNesting) return false;
    ++pos_;
    settings::List list;
    while (!At(TokenType::kRBracket)) {
      Value item;
      if (!ParseValue(item)) return false;
      list.push_back(std::move(item));
      if (At(TokenType::kComma)) ++pos_;
      else if (!At(TokenType::kRBracket)) return false;
    }
    ++pos_;
    --depth_;
    out = Value::FromList(std::move(list));
    return true;
  }

  bool ParseValue(Value& out) {
    const Token* token = Peek();
    if (!token) return false;
    switch (token->type) {
      case TokenType::kString:
      case TokenType::kHeredoc: out = Value::Text(token->text); ++pos_; return true;
      case TokenType::kNumber: ++pos_; return Number(token->text, out);
      case TokenType::kIdent:
        if (token->text != "true" && token->text != "false") return false;
        out = Value::Bool(token->text == "true");
        ++pos_;
        return true;
      case TokenType::kLBrace: return Object(out);
      case TokenType::kLBracket: return List(out);
      default: return false;
    }
  }

  // -?digits, -?0x hexadecimal, -?0 octal, or a float with a fraction and/or
  // an exponent; integers must fit in 64 bits.
  static bool Number(std::string_view text, Value& out) {
    std::string_view body = text;
    bool negative = body.starts_with('-');
    if (negative) body.remove_prefix(1);
    if (body.empty() || body[0] < '0' || body[0] > '9') return false;
    bool isFloat = body.find_first_of(".eE") != std::string_view::npos && !body.starts_with("0x");
    if (isFloat) {
      std::string copy(text);
      char* end = nullptr;
      double number = std::strtod(copy.c_str(), &end);
      if (end != copy.c_str() + copy.size() || copy.find_first_of("xXpP") != std::string::npos) return false;
      size_t dot = body.find('.');
      if (dot != std::string_view::npos && (dot + 1 >= body.size() || body[dot + 1] < '0' || body[dot + 1] > '9'))
        return false;
      out = Value::Float(number);
      return true;
    }
    int base = 10;
    if (body.starts_with("0x")) {
      base = 16;
      body.remove_prefix(2);
    } else if (body.size() > 1 && body[0] == '0') {
      base = 8;
      body.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude, base);
    if (body.empty() || ec != std::errc() || end != body.data() + body.size()) return false;
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT64_MAX);
    if (magnitude > kLimit + (negative ? 1 : 0)) return false;
    out = Value::Int(negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude));
    return true;
  }

  std::string_view bytes_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

ReadResult ReadHcl(std::string_view bytes) {
  auto tokens = hcl::Tokenize(bytes);
  if (!tokens) return std::unexpected(tokens.error());
  return Parser(bytes, std::move(*tokens)).Run();
}

}  // namespace tessarow::settings
