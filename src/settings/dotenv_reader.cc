// Dotenv files: NAME=VALUE lines, an optional "export" before the name,
// values bare, in single quotes (literal) or in double quotes (escapes), and
// "#" comments.

#include <string>

#include "settings/reader.h"

namespace tessarow::settings {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// Names start with a letter or underscore and may go on with digits, dots and dashes.
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Walks the file entry by entry; quoted values may span lines.
class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  ReadResult Run() {
    Mapping top;
    while (true) {
      SkipBlankLinesAndComments();
      if (pos_ >= in_.size()) return top;
      std::string name, value;
      // The error points at where the entry's parse stopped, not at the start of its line.
      if (!Entry(name, value)) return std::unexpected(ErrorAt(in_, pos_, "syntax error"));
      SetEntry(top, name, Value::Text(std::move(value)));
    }
  }

 private:
  void SkipBlanks() {
    while (pos_ < in_.size() && IsBlank(in_[pos_])) ++pos_;
  }
  // A CR before the line feed also counts as the line end, so CRLF files read the same as LF
  // files.
  bool AtLineEnd() const { return pos_ >= in_.size() || in_[pos_] == '\n' || in_.substr(pos_).starts_with("\r\n"); }
  void SkipLine() {
    size_t end = in_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? in_.size() : end + 1;
  }

  void SkipBlankLinesAndComments() {
    while (pos_ < in_.size()) {
      size_t start = pos_;
      SkipBlanks();
      if (AtLineEnd() || in_[pos_] == '#') {
        SkipLine();
        continue;
      }
      // Rewinding leaves the leading blanks of an entry line for Entry, which skips them itself.
      pos_ = start;
      return;
    }
  }

  // After a value: only blanks and an optional comment up to the line end.
  bool EndOfLine() {
    SkipBlanks();
    if (pos_ < in_.size() && in_[pos_] != '#' && !AtLineEnd()) return false;
    SkipLine();
    return true;
  }

  bool Entry(std::string& name, std::string& value) {
    SkipBlanks();
    // "export" counts only when a blank follows it: "export=1" sets a name "export", and
    // "exportA=1" sets one named "exportA".
    if (in_.substr(pos_).starts_with("export") && pos_ + 6 < in_.size() && IsBlank(in_[pos_ + 6])) {
      pos_ += 6;
      SkipBlanks();
    }
    if (pos_ >= in_.size() || !IsNameStart(in_[pos_])) return false;
    size_t start = pos_;
    while (pos_ < in_.size() && IsNameChar(in_[pos_])) ++pos_;
    name = in_.substr(start, pos_ - start);
    SkipBlanks();
    if (pos_ >= in_.size() || in_[pos_] != '=') return false;
    ++pos_;
    SkipBlanks();
    // A quoted value must end its line, apart from blanks and a comment; a bare value takes
    // whatever is left of the line.
    if (pos_ < in_.size() && in_[pos_] == '\'') return SingleQuoted(value) && EndOfLine();
    if (pos_ < in_.size() && in_[pos_] == '"') return DoubleQuoted(value) && EndOfLine();
    Bare(value);
    return true;
  }

  bool SingleQuoted(std::string& value) {
    // The closing quote is searched for across line feeds, so the value may span lines, and it
    // holds no escapes.
    size_t end = in_.find('\'', pos_ + 1);
    if (end == std::string_view::npos) return false;
    value = in_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    return true;
  }

  bool DoubleQuoted(std::string& value) {
    for (++pos_; pos_ < in_.size(); ++pos_) {
      char c = in_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      // A backslash as the last byte is kept as text; the loop then ends without a closing quote
      // and fails.
      if (c != '\\' || pos_ + 1 >= in_.size()) {
        value.push_back(c);
        continue;
      }
      char e = in_[++pos_];
      switch (e) {
        case 'n': value.push_back('\n'); break;
        case 'r': value.push_back('\r'); break;
        case 't': value.push_back('\t'); break;
        case '\\':
        case '"':
        case '\'':
        case '$': value.push_back(e); break;
        // An unknown escape keeps its backslash, so \q stays \q.
        default: value.push_back('\\'); value.push_back(e); break;
      }
    }
    return false;
  }

  // A bare value runs to the line end or to a " #" comment, trailing blanks
  // removed.
  void Bare(std::string& value) {
    size_t start = pos_;
    while (!AtLineEnd() && !(in_[pos_] == '#' && pos_ > start && IsBlank(in_[pos_ - 1]))) ++pos_;
    std::string_view raw = in_.substr(start, pos_ - start);
    while (!raw.empty() && IsBlank(raw.back())) raw.remove_suffix(1);
    value = raw;
    // SkipLine consumes the rest of the line, including a CR that AtLineEnd stopped before.
    SkipLine();
  }

  std::string_view in_;
  size_t pos_ = 0;
};

}  // namespace

ReadResult ReadDotenv(std::string_view bytes) { return Parser(bytes).Run(); }

}  // namespace tessarow::settings
