// Properties files: "key=value", "key: value" or "key value" per logical
// line, "#" and "!" comments, backslash continuation and escapes; dotted keys
// become nested mappings.

#include <optional>
#include <string>

#include "settings/nested_keys.h"
#include "settings/reader.h"
#include "settings/text_escapes.h"

namespace tessarow::settings {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// Resolves the escapes of a key or value: \t \n \r \f, \uXXXX (surrogate
// pairs joined), and a backslash before any other character keeps that
// character. A malformed \u is an error.
std::optional<std::string> Unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::uint32_t highSurrogate = 0;  // a pending first half of a pair, or 0
  auto flushSurrogate = [&] {
    if (highSurrogate) AppendUtf8(out, 0xFFFD);
    highSurrogate = 0;
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c != '\\') {
      flushSurrogate();
      out.push_back(c);
      continue;
    }
    if (++i == raw.size()) break;
    c = raw[i];
    if (c != 'u') {
      flushSurrogate();
      switch (c) {
        case 't': out.push_back('\t'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 'f': out.push_back('\f'); break;
        default: out.push_back(c); break;
      }
      continue;
    }
    if (raw.size() - i - 1 < 4) return std::nullopt;
    std::optional<std::uint32_t> unit = ParseHex(raw.substr(i + 1, 4));
    if (!unit) return std::nullopt;
    i += 4;
    if (*unit >= 0xDC00 && *unit <= 0xDFFF && highSurrogate) {
      AppendUtf8(out, 0x10000 + ((highSurrogate - 0xD800) << 10) + (*unit - 0xDC00));
      highSurrogate = 0;
      continue;
    }
    flushSurrogate();
    if (*unit >= 0xD800 && *unit <= 0xDBFF) highSurrogate = *unit;
    else AppendUtf8(out, *unit);
  }
  flushSurrogate();
  return out;
}

// Splits one logical line into its key and value and stores them.
bool StoreLine(Mapping& top, std::string_view line) {
  size_t i = 0;
  while (i < line.size() && !IsBlank(line[i]) && line[i] != '=' && line[i] != ':') i += line[i] == '\\' ? 2 : 1;
  i = std::min(i, line.size());
  std::string_view rawKey = line.substr(0, i);
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i < line.size() && (line[i] == '=' || line[i] == ':')) ++i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::optional<std::string> key = Unescape(rawKey);
  std::optional<std::string> value = Unescape(line.substr(i));
  if (!key || !value) return false;
  return SetNested(top, *key, Value::Text(std::move(*value)));
}

}  // namespace

ReadResult ReadProperties(std::string_view bytes) {
  Mapping top;
  std::string logical;
  bool continuing = false;
  size_t pos = 0;
  int lineNumber = 0;    // of the natural line just read
  int logicalStart = 0;  // the natural line where the logical line began
  while (pos < bytes.size() || continuing) {
    // The next natural line, ended by \n, \r or \r\n.
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view natural = bytes.substr(pos, end - pos);
    pos = end;
    if (pos < bytes.size()) pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
    ++lineNumber;
    if (!continuing) logicalStart = lineNumber;

    size_t start = 0;
    while (start < natural.size() && IsBlank(natural[start])) ++start;
    natural.remove_prefix(start);
    if (!continuing && (natural.empty() || natural[0] == '#' || natural[0] == '!')) continue;

    size_t backslashes = 0;
    while (backslashes < natural.size() && natural[natural.size() - 1 - backslashes] == '\\') ++backslashes;
    bool continues = backslashes % 2 == 1 && end < bytes.size();
    if (backslashes % 2 == 1) natural.remove_suffix(1);
    logical.append(natural);
    continuing = continues;
    if (continuing) continue;
    // Escapes are resolved over the whole logical line, so its first line is
    // the place given.
    if (!StoreLine(top, logical))
      return std::unexpected(ReadError{"a malformed \\u escape, or a key nested too deeply", logicalStart});
    logical.clear();
  }
  return top;
}

}  // namespace tessarow::settings
