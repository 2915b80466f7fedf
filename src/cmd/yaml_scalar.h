// The YAML double-quoted form of one settings value, and the UTF-8 check that
// decides whether a value has such a form at all.
#pragma once

#include <string>
#include <string_view>

namespace tessarow::cmd {

// True when `text` is well-formed UTF-8: shortest forms only, no surrogate
// halves, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view text);

// `text` (valid UTF-8) as a double-quoted YAML scalar, quotes included.
// Backslash and double quote get a backslash; C0 and C1 controls, DEL,
// U+2028, U+2029, U+FFFE and U+FFFF become \uXXXX with upper-case digits, so
// the scalar stays on one line and reads back as exactly `text`.
std::string QuoteYamlScalar(std::string_view text);

// One line of the settings file: `key: "<value>"` and a line feed.
std::string SettingsLine(std::string_view key, std::string_view value);

}  // namespace tessarow::cmd
