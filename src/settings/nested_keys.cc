#include "settings/nested_keys.h"

namespace tessarow::settings {

bool SetNested(Mapping& top, std::string_view path, Value value) {
  Mapping* current = &top;
  int depth = 1;
  for (size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.')) {
    if (++depth > kMaxNesting) return false;
    Value& next = current->entries[LowerAscii(path.substr(0, dot))];
    if (next.kind != Kind::kMapping) next = Value::FromMapping({});
    // A mapping may be shared only once reading is over; here it is fresh.
    current = next.mapping.get();
    path.remove_prefix(dot + 1);
  }
  SetEntry(*current, path, std::move(value));
  return true;
}

}  // namespace tessarow::settings
