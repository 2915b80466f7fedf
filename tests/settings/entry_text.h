// The text a read settings file gives one key, for comparing in tests.
#pragma once

#include <string>
#include <string_view>

#include "settings/value.h"

namespace settings_test {

// The key's value as a setting would see it, or "<absent>" when the file has
// no such key, so a missing key fails the comparison instead of the test.
inline std::string At(const tessarow::settings::Mapping& mapping, std::string_view key) {
  const tessarow::settings::Value* value = tessarow::settings::FindEntry(mapping, key);
  return value ? tessarow::settings::ValueText(*value) : "<absent>";
}

}  // namespace settings_test
