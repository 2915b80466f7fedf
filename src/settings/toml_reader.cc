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
// characters (Latin-1, Greek, Cyrillic, ...) for white space, which happens
// when such a character stands outside strings and comments, where TOML
// allows ASCII only. Such documents are refused before parsing. A quote
// opens a string only where TOML lets a key or value start (after "=", "[",
// "{", ",", "." or at a line start): the parser reads ahead through a bare
// value such as a date, quotes included, before it reports an error.
bool NonAsciiOnlyInStringsAndComments(std::string_view text) {
  size_t i = 0;
  char previous = '\n';  // the last character outside strings that is not a blank
  auto skipLine = [&](char quote) {
    while (i < text.size() && text[i] != quote && text[i] != '\n') i += (quote == '"' && text[i] == '\\') ? 2 : 1;
    ++i;
  };
  auto skipMultiLine = [&](char quote) {
    while (i < text.size()) {
      if (quote == '"' && text[i] == '\\') {
        i += 2;
        continue;
      }
      if (text[i] != quote) {
        ++i;
        continue;
      }
      size_t run = 0;
      while (i < text.size() && text[i] == quote && run < 5) ++i, ++run;
      if (run >= 3) return;
    }
  };
  constexpr std::string_view kStringMayFollow = "\n=[{,.";
  while (i < text.size()) {
    char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c == '#') {
      skipLine('\n');
      previous = '\n';
    } else if ((c == '"' || c == '\'') && kStringMayFollow.find(previous) != std::string_view::npos) {
      bool multiLine = text.substr(i, 3) == std::string(3, c);
      i += multiLine ? 3 : 1;
      if (multiLine) skipMultiLine(c);
      else skipLine(c);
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
  if (!NonAsciiOnlyInStringsAndComments(bytes))
    return std::unexpected(ReadError{"non-ASCII character outside strings and comments"});
  try {
    toml::table table = toml::parse(bytes);
    return ConvertTable(table);
  } catch (const std::exception& e) {
    return std::unexpected(ReadError{e.what()});
  }
}

}  // namespace settings
