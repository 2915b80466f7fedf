// Small pieces shared by the hand-written readers: UTF-8 output of code
// points and hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessarow::settings {

// Appends `codePoint` in UTF-8; surrogates and values beyond U+10FFFF become
// U+FFFD.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// The value of exactly `digits.size()` hexadecimal digits, or nullopt.
std::optional<std::uint32_t> ParseHex(std::string_view digits);

}  // namespace tessarow::settings
