/*
 * Splits HCL settings text into tokens in one forward pass, stopping at the first error. Run skips
 * white space and comments, then dispatches on the next character to a method that consumes one
 * token, appends it and leaves pos_ just past it; Run then stamps the token with its start offset.
 * Any method that fails records the message and place through Error, and Run returns that error
 * instead of the tokens. Strings resolve their escapes but copy interpolations verbatim, and
 * heredocs are cut into lines and optionally dedented.
 */
#include "settings/hcl_lexer.h"

#include <optional>

#include "settings/text_escapes.h"

namespace tessarow::settings::hcl {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Walks the input once, appending tokens; every method leaves `pos_` after
// what it consumed.
class Lexer {
 public:
  explicit Lexer(std::string_view input) : in_(input) {}

  std::expected<std::vector<Token>, ReadError> Run() {
    while (true) {
      SkipSpaceAndComments();
      // SkipSpaceAndComments returns nothing, so an unterminated block comment shows up only
      // through failed_.
      if (failed_) return Fail();
      if (pos_ >= in_.size()) return std::move(tokens_);
      const size_t start = pos_;
      char c = in_[pos_];
      bool ok;
      switch (c) {
        case '=': ok = Punct(TokenType::kAssign); break;
        case ',': ok = Punct(TokenType::kComma); break;
        case '{': ok = Punct(TokenType::kLBrace); break;
        case '}': ok = Punct(TokenType::kRBrace); break;
        case '[': ok = Punct(TokenType::kLBracket); break;
        case ']': ok = Punct(TokenType::kRBracket); break;
        case '"': ok = String(); break;
        case '<': ok = Heredoc(); break;
        default:
          if (IsLetter(c)) ok = Ident();
          else if (IsDigit(c) || c == '-' || c == '.') ok = Number();
          else ok = Error("unexpected character");
      }
      if (!ok) return Fail();
      // Every successful branch has just appended one token, so back() is the token that began at
      // start.
      tokens_.back().offset = start;
    }
  }

 private:
  std::unexpected<ReadError> Fail() { return std::unexpected(error_); }
  bool Error(std::string why) {
    // The place is pos_ at the moment of failure, which may lie inside the token rather than at
    // its start.
    error_ = ErrorAt(in_, pos_, std::move(why));
    failed_ = true;
    return false;
  }
  bool Peek(std::string_view text) const { return in_.substr(pos_).starts_with(text); }

  void SkipSpaceAndComments() {
    while (pos_ < in_.size()) {
      if (IsSpace(in_[pos_])) {
        ++pos_;
      } else if (in_[pos_] == '#' || Peek("//")) {
        size_t end = in_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? in_.size() : end + 1;
      } else if (Peek("/*")) {
        size_t end = in_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) {
          Error("unterminated comment");
          return;
        }
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  bool Punct(TokenType type) {
    tokens_.push_back({type, std::string(1, in_[pos_++])});
    return true;
  }

  bool Ident() {
    size_t start = pos_;
    // Identifiers may hold dashes and dots after the first letter, so "a.b-c" is one token.
    while (pos_ < in_.size() && (IsLetter(in_[pos_]) || IsDigit(in_[pos_]) || in_[pos_] == '-' || in_[pos_] == '.'))
      ++pos_;
    tokens_.push_back({TokenType::kIdent, std::string(in_.substr(start, pos_ - start))});
    return true;
  }

  // Integers (decimal, 0x hexadecimal, leading-0 octal) and floats; the
  // parser checks the spelling further when it types the value.
  bool Number() {
    size_t start = pos_;
    if (in_[pos_] == '-') ++pos_;
    // Letters are accepted so that "0x1F" and "1e5" stay one token, and a sign is accepted only
    // right after e or E. So "1e+5" is one token, while "1-2" splits into "1" and "-2". A lone "-"
    // or "." still yields a number token.
    while (pos_ < in_.size() && (IsDigit(in_[pos_]) || IsLetter(in_[pos_]) || in_[pos_] == '.' ||
                                 ((in_[pos_] == '+' || in_[pos_] == '-') && (in_[pos_ - 1] == 'e' || in_[pos_ - 1] == 'E'))))
      ++pos_;
    tokens_.push_back({TokenType::kNumber, std::string(in_.substr(start, pos_ - start))});
    return true;
  }

  // Reads the `count` digits in `base` of a numeric escape: \x and octal
  // escapes give one byte, \u and \U a code point in UTF-8.
  bool EscapedCode(size_t count, int base, std::string& out) {
    // If fewer bytes are left than count, the escape is short.
    if (in_.size() - pos_ < count) return Error("short escape");
    std::string_view digits = in_.substr(pos_, count);
    std::optional<std::uint32_t> code;
    if (base == 16) {
      code = ParseHex(digits);
    } else {
      code = 0;
      for (char d : digits) {
        if (d < '0' || d > '7') return Error("bad octal escape");
        *code = *code * 8 + static_cast<std::uint32_t>(d - '0');
      }
      // Three octal digits can reach 511, which is past one byte: \777 is rejected, while \377
      // gives 255.
      if (*code > 0xFF) return Error("bad octal escape");
    }
    if (!code) return Error("bad hexadecimal escape");
    pos_ += count;
    if (count <= 3) out.push_back(static_cast<char>(*code));  // \x and octal give bytes
    else AppendUtf8(out, *code);
    return true;
  }

  // Copies an interpolation "${...}" unchanged, braces balanced, quoted
  // strings inside it taken whole.
  bool Interpolation(std::string& out) {
    int depth = 0;
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c == '\n') return Error("newline in interpolation");
      if (c == '"') {
        size_t start = pos_++;
        while (pos_ < in_.size() && in_[pos_] != '"' && in_[pos_] != '\n') pos_ += in_[pos_] == '\\' ? 2 : 1;
        if (pos_ >= in_.size() || in_[pos_] != '"') return Error("unterminated string in interpolation");
        ++pos_;
        out.append(in_.substr(start, pos_ - start));
        continue;
      }
      out.push_back(c);
      ++pos_;
      // The opening "${" brings depth to 1, and the brace that returns it to 0 ends the copy,
      // closing brace included.
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) return true;
    }
    return Error("unterminated interpolation");
  }

  bool String() {
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= in_.size()) return Error("unterminated string");
      char c = in_[pos_];
      if (c == '"') break;
      if (c == '\n') return Error("newline in string");
      // A "$" not followed by "{" is an ordinary character.
      if (c == '$' && Peek("${")) {
        if (!Interpolation(out)) return false;
        continue;
      }
      ++pos_;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= in_.size()) return Error("unterminated string");
      char e = in_[pos_++];
      bool ok = true;
      switch (e) {
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'x': ok = EscapedCode(2, 16, out); break;
        case 'u': ok = EscapedCode(4, 16, out); break;
        case 'U': ok = EscapedCode(8, 16, out); break;
        default:
          if (e >= '0' && e <= '7') {
            // Stepping back lets EscapedCode read the first digit too, so \101 gives the byte 65.
            --pos_;
            ok = EscapedCode(3, 8, out);
          } else {
            ok = Error("unknown escape");
          }
      }
      if (!ok) return false;
    }
    ++pos_;
    tokens_.push_back({TokenType::kString, std::move(out)});
    return true;
  }

  // <<ANCHOR or <<-ANCHOR, a line end, then lines up to one that holds only
  // the anchor (indented allowed with "-", which also strips the common
  // indentation of the lines).
  bool Heredoc() {
    if (!Peek("<<")) return Error("unexpected character");
    pos_ += 2;
    bool indented = pos_ < in_.size() && in_[pos_] == '-';
    if (indented) ++pos_;
    // The anchor may hold letters, digits, underscores and dashes; a CR before its line feed is
    // allowed.
    size_t start = pos_;
    while (pos_ < in_.size() && (IsLetter(in_[pos_]) || IsDigit(in_[pos_]) || in_[pos_] == '-')) ++pos_;
    std::string_view anchor = in_.substr(start, pos_ - start);
    if (anchor.empty()) return Error("heredoc without anchor");
    if (pos_ < in_.size() && in_[pos_] == '\r') ++pos_;
    if (pos_ >= in_.size() || in_[pos_] != '\n') return Error("heredoc anchor not followed by a line end");
    ++pos_;

    std::vector<std::string_view> lines;
    while (true) {
      if (pos_ >= in_.size()) return Error("unterminated heredoc");
      size_t end = in_.find('\n', pos_);
      if (end == std::string_view::npos) end = in_.size();
      std::string_view line = in_.substr(pos_, end - pos_);
      pos_ = std::min(end + 1, in_.size());
      std::string_view bare = line;
      if (bare.ends_with('\r')) bare.remove_suffix(1);
      // With "-", the closing anchor line may be indented; without it, the line must equal the
      // anchor exactly, apart from a trailing CR.
      if (indented) bare.remove_prefix(std::min(bare.find_first_not_of(" \t"), bare.size()));
      if (bare == anchor) break;
      // The stored line keeps its CR, so the text of a CRLF heredoc keeps them too.
      lines.push_back(line);
    }
    size_t strip = 0;
    if (indented) {
      // Lines of only blanks do not count towards the common indentation; if every line is blank,
      // nothing is stripped.
      strip = std::string_view::npos;
      for (std::string_view line : lines)
        if (line.find_first_not_of(" \t\r") != std::string_view::npos)
          strip = std::min(strip, line.find_first_not_of(" \t"));
      if (strip == std::string_view::npos) strip = 0;
    }
    std::string text;
    for (std::string_view line : lines) {
      // Example: "<<-EOT", "  a", "    b", "  EOT" strips 2 and gives "a\n  b\n"; a blank line
      // shorter than the strip becomes empty.
      text.append(line.substr(std::min(strip, line.size())));
      text.push_back('\n');
    }
    tokens_.push_back({TokenType::kHeredoc, std::move(text)});
    return true;
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<Token> tokens_;
  // Error sets this together with error_; Run checks it after skipping comments.
  bool failed_ = false;
  ReadError error_;
};

}  // namespace

std::expected<std::vector<Token>, ReadError> Tokenize(std::string_view input) { return Lexer(input).Run(); }

}  // namespace tessarow::settings::hcl
