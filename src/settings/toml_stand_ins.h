// Works around a defect of toml++ 3.3: it has undefined behaviour when it
// tests some non-ASCII code points for white space (a table it consults has
// gaps), which it does wherever it expects white space: outside strings,
// after a backslash in a string. So before parsing each such code point is
// swapped for a private-use stand-in that the parser classifies like the
// original (neither is white space, both are valid in strings and comments),
// and the stand-ins in the parsed keys and strings are swapped back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessarow::settings {

// The document with stand-ins in place; nullopt when it is not UTF-8 or
// already holds a stand-in code point (TOML must be UTF-8; a private-use
// character there is too rare to deserve a reversible scheme).
std::optional<std::string> WithTomlStandIns(std::string_view document);

// A parsed key or string with its stand-ins swapped back.
std::string RestoreTomlStandIns(std::string_view text);

}  // namespace tessarow::settings
