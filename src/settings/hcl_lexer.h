// The tokens of an HCL settings file: identifiers, strings (escapes resolved),
// heredocs, numbers, punctuation; comments and white space are dropped.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "settings/value.h"

namespace tessarow::settings::hcl {

// Kinds of token.
enum class TokenType { kIdent, kString, kHeredoc, kNumber, kAssign, kComma, kLBrace, kRBrace, kLBracket, kRBracket };

// One token: its kind, its text (a string's resolved text, a number's or
// identifier's spelling) and the byte where it starts, for error places.
struct Token {
  TokenType type;
  std::string text;
  size_t offset = 0;
};

std::expected<std::vector<Token>, ReadError> Tokenize(std::string_view input);

}  // namespace tessarow::settings::hcl
