// TOML settings files through toml++ (header-only, compiled in this one file
// only because it is heavy to compile).

#define TOML_HEADER_ONLY 1
// Some malformed documents trip an internal assertion in toml++'s key parser
// just before it reports the syntax error; in a debug build that would abort
// the process, so its assertions stay off whatever the build type.
#define TOML_ASSERT(expr) static_cast<void>(0)
// Only the parser is used: the formatters (TOML, JSON and YAML writers) would
// be compiled into the binary for nothing, and with them its only use of
// libm, a library that every start, TAB presses included, would load.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <sstream>

#include "settings/reader.h"
#include "settings/toml_stand_ins.h"

namespace tessarow::settings {
namespace {

Value Convert(const toml::node& node);

Mapping ConvertTable(const toml::table& table) {
  Mapping mapping;
  for (const auto& [key, node] : table) SetEntry(mapping, RestoreTomlStandIns(key.str()), Convert(node));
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
    case toml::node_type::string: return Value::Text(RestoreTomlStandIns(node.as_string()->get()));
    case toml::node_type::integer: return Value::Int(node.as_integer()->get());
    case toml::node_type::floating_point: return Value::Float(node.as_floating_point()->get());
    case toml::node_type::boolean: return Value::Bool(node.as_boolean()->get());
    case toml::node_type::date: return AsText(node.as_date()->get());
    case toml::node_type::time: return AsText(node.as_time()->get());
    case toml::node_type::date_time: return AsText(node.as_date_time()->get());
    case toml::node_type::none: break;
  }
  return Value::Null();
}

}  // namespace

ReadResult ReadToml(std::string_view bytes) {
  std::optional<std::string> text = WithTomlStandIns(bytes);
  if (!text) return std::unexpected(ReadError{"not UTF-8, or private-use characters"});
  try {
    toml::table table = toml::parse(*text);
    return ConvertTable(table);
  } catch (const toml::parse_error& e) {
    // The parser counts columns in characters, as an editor shows them.
    const toml::source_position& at = e.source().begin;
    return std::unexpected(
        ReadError{std::string(e.description()), static_cast<int>(at.line), static_cast<int>(at.column)});
  } catch (const std::exception& e) {
    return std::unexpected(ReadError{e.what()});
  }
}

}  // namespace tessarow::settings
