// The two kinds of account group, by the beginning of their common names:
// the fixed texts from which the report commands form their group prefixes.
#pragma once

#include <string_view>

namespace tessarow::cmd {

inline constexpr std::string_view kAwsGroups = "AWS SSO";
inline constexpr std::string_view kDivvyGroups = "WW DivvyCloud";

}  // namespace tessarow::cmd
