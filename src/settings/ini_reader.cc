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
  if (bytes.find('\0') != std::string_view::npos) return std::unexpected(ReadError{"NUL byte"});
  std::string text(bytes);
  Mapping top;
  int line = ini_parse_string(text.c_str(), OnEntry, &top);
  if (line != 0) return std::unexpected(ReadError{"syntax error on line " + std::to_string(line)});
  return top;
}

}  // namespace tessarow::settings
