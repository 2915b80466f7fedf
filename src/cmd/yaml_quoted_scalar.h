// The YAML double-quoted form of one settings value, as configure writes it
// (the settings reader's typing of plain scalars is settings/yaml_plain_scalar.h).
#pragma once

#include <string>
#include <string_view>

namespace tessarow::cmd {

// `text` (valid UTF-8, base::IsValidUtf8) as a double-quoted YAML scalar, quotes included.
// Backslash and double quote get a backslash; C0 and C1 controls, DEL,
// U+2028, U+2029, U+FFFE and U+FFFF become \uXXXX with upper-case digits, so
// the scalar stays on one line and reads back as exactly `text`.
std::string QuoteYamlScalar(std::string_view text);

// One line of the settings file: `key: "<value>"` and a line feed.
std::string SettingsLine(std::string_view key, std::string_view value);

}  // namespace tessarow::cmd
