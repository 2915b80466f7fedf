// Visits every value a settings reader produced and takes its text form, as
// a lookup of that key would.
#pragma once

#include "settings/value.h"

namespace settings = tessarow::settings;

namespace fuzzing {

inline void WalkValues(const settings::Mapping& mapping, int depth = 0) {
  if (depth > settings::kMaxNesting + 1) Broken("values nested deeper than the readers allow");
  for (const auto& [key, value] : mapping.entries) {
    for (char c : key) {
      if (c >= 'A' && c <= 'Z') Broken("a key that is not lower case");
    }
    (void)settings::ValueText(value);
    if (value.kind == settings::Kind::kMapping && value.mapping) WalkValues(*value.mapping, depth + 1);
    if (value.kind == settings::Kind::kList) {
      for (const settings::Value& item : value.list) {
        if (item.kind == settings::Kind::kMapping && item.mapping) WalkValues(*item.mapping, depth + 1);
      }
    }
  }
}

}  // namespace fuzzing
