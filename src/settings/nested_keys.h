// Stores a value under a dotted key ("a.b.c") as nested mappings, for the
// formats whose keys name their own nesting.
#pragma once

#include <string_view>

#include "settings/value.h"

namespace tessarow::settings {

// Sets `value` under the dot-separated `path`, creating (or replacing with)
// mappings on the way. False when the path has more than kMaxNesting parts.
bool SetNested(Mapping& top, std::string_view path, Value value);

}  // namespace tessarow::settings
