// `ldaptimeout`: how long the report commands wait for the directory server
// at each step (the TLS handshake, each response) before giving up.
#pragma once

#include <optional>
#include <string_view>

namespace tessarow::settings {

inline constexpr std::string_view kWaitLimitKey = "ldaptimeout";
inline constexpr int kMaxWaitLimitSeconds = 86400;  // a day

// The seconds a setting's text gives: empty text is 0, no limit; otherwise
// decimal digits only (no sign, no space, no unit) with a value from 1 to
// kMaxWaitLimitSeconds. Anything else is nullopt. A file's integer 30 and
// its text "30" both have the text 30.
std::optional<int> ParseWaitLimit(std::string_view text);

}  // namespace tessarow::settings
