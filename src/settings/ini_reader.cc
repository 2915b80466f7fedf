// INI settings files through inih. Every key belongs to a section (keys
// before the first header to "DEFAULT") and is stored under the section, so
// "section.key" names it and no INI key is a top-level setting.

#include <ini.h>

#include <string>

#include "settings/reader.h"

namespace tessarow::settings {
namespace {

int OnEntry(void* user, const char* section, const char* name, const char* value) {
  Mapping& top = *static_cast<Mapping*>(user);
  std::string sectionName = *section ? LowerAscii(section) : "default";
  Value& holder = top.entries[sectionName];
  if (holder.kind != Kind::kMapping) holder = Value::FromMapping({});
  SetEntry(*holder.mapping, name, Value::Text(value));
  return 1;
}

}  // namespace

ReadResult ReadIni(std::string_view bytes) {
  // inih reads a C string: a NUL byte inside would silently end the file.
  if (size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    return std::unexpected(ErrorAt(bytes, nul, "NUL byte"));
  std::string text(bytes);
  Mapping top;
  int line = ini_parse_string(text.c_str(), OnEntry, &top);
  // The parser names the first bad line, not the place in it; a negative
  // answer is its own failure (memory), not a line.
  if (line < 0) return std::unexpected(ReadError{"cannot parse"});
  if (line > 0) return std::unexpected(ReadError{"neither a section header nor a key and value", line});
  return top;
}

}  // namespace tessarow::settings
