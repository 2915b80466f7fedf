// TOML settings files through toml++ (header-only, compiled in this one file
// only because it is heavy to compile).

#define TOML_HEADER_ONLY 1
// Some malformed documents trip an internal assertion in toml++'s key parser
// just before it reports the syntax error; in a debug build that would abort
// the process, so its assertions stay off whatever the build type.
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include <sstream>

#include "settings/reader.h"

namespace settings {
namespace {

Value Convert(const toml::node& node);

Mapping ConvertTable(const toml::table& table) {
  Mapping mapping;
  for (const auto& [key, node] : table) SetEntry(mapping, key.str(), Convert(node));
  return mapping;
}

// Dates and times keep the text form of their TOML notation.
template <typename T>
Value AsText(const T& value) {
  std::ostringstream out;
  out << value;
  return Value::Text(out.str());
}

// toml++ refuses documents nested deeper than its own limit, so recursing
// here is bounded.
Value Convert(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return Value::FromMapping(ConvertTable(*node.as_table()));
    case toml::node_type::array: {
      List list;
      for (const toml::node& item : *node.as_array()) list.push_back(Convert(item));
      return Value::FromList(std::move(list));
    }
    case toml::node_type::string: return Value::Text(node.as_string()->get());
    case toml::node_type::integer: return Value::Int(node.as_integer()->get());
    case toml::node_type::floating_point: return Value::Float(node.as_floating_point()->get());
    case toml::node_type::boolean: return Value::Bool(node.as_boolean()->get());
    case toml::node_type::date: return AsText(*node.as_date());
    case toml::node_type::time: return AsText(*node.as_time());
    case toml::node_type::date_time: return AsText(*node.as_date_time());
    case toml::node_type::none: break;
  }
  return Value::Null();
}

// toml++ 3.3 has undefined behaviour when it tests some non-ASCII
// characters (Latin-1, Greek, Cyrillic, ...) for white space. It does so for
// such a character outside strings and comments, where TOML allows ASCII
// only, and after a backslash (and any white space) in a basic string, where
// TOML expects an ASCII escape or a line-ending backslash. Such documents are
// refused before parsing. A quote opens a string only where TOML lets a key
// or value start (after "=", "[", "{", ",", "." or at a line start): the
// parser reads ahead through a bare value such as a date, quotes included,
// before it reports an error.
bool SafeForTomlParser(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  size_t i = 0;
  // Skips a string's content and its closing quote(s); false when an escape
  // would be tested as described above.
  auto skipString = [&](char quote, bool multiLine) {
    while (i < text.size()) {
      char c = text[i];
      if (quote == '"' && c == '\\') {
        ++i;
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i < text.size() && !isAscii(text[i])) return false;
        ++i;
        continue;
      }
      if (!multiLine && (c == quote || c == '\n')) {
        ++i;
        return true;
      }
      if (c != quote) {
        ++i;
        continue;
      }
      size_t run = 0;
      while (i < text.size() && text[i] == quote && run < 5) ++i, ++run;
      if (run >= 3) return true;
    }
    return true;
  };
  constexpr std::string_view kStringMayFollow = "\n=[{,.";
  char previous = '\n';  // the last character outside strings that is not a blank
  while (i < text.size()) {
    char c = text[i];
    if (!isAscii(c)) return false;
    if (c == '#') {
      size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
      previous = '\n';
    } else if ((c == '"' || c == '\'') && kStringMayFollow.find(previous) != std::string_view::npos) {
      bool multiLine = text.substr(i, 3) == std::string(3, c);
      i += multiLine ? 3 : 1;
      if (!skipString(c, multiLine)) return false;
      previous = c;
    } else {
      if (c != ' ' && c != '\t' && c != '\r') previous = c;
      ++i;
    }
  }
  return true;
}

}  // namespace

ReadResult ReadToml(std::string_view bytes) {
  if (!SafeForTomlParser(bytes)) return std::unexpected(ReadError{"non-ASCII character where TOML allows ASCII only"});
  try {
    toml::table table = toml::parse(bytes);
    return ConvertTable(table);
  } catch (const std::exception& e) {
    return std::unexpected(ReadError{e.what()});
  }
}

}  // namespace settings
