// How the settings reader types an unquoted YAML scalar: the YAML 1.1 booleans, nulls,
// integers and floats; everything else (dates included) stays text.
#pragma once

#include <string_view>

#include "settings/value.h"

namespace tessarow::settings {

// The typed value of a plain (unquoted, untagged) scalar written as `plain`.
Value ResolvePlainScalar(std::string_view plain);

}  // namespace tessarow::settings
