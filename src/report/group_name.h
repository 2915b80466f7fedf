// The two kinds of account group and what a group's name says about it: the
// one place for the beginnings of their common names, from which the
// commands form the prefixes they ask for and the reports read a group's
// kind, account and role.
#pragma once

#include <optional>
#include <string_view>

namespace tessarow::report {

inline constexpr std::string_view kAwsGroups = "AWS SSO";
inline constexpr std::string_view kDivvyGroups = "WW DivvyCloud";

// What a group's cn says: "AWS SSO <12 digits> <role>" is kind "aws" with
// that account; "AWS SSO <role>" is kind "aws" without one; "WW DivvyCloud
// <role>" is kind "divvycloud"; any other name is of no kind, and its role is
// the whole name. Letter case counts, as in the text report's lines. A group
// without a cn says nothing: all three are missing.
struct GroupName {
  std::optional<std::string_view> kind;
  std::optional<std::string_view> account;
  std::optional<std::string_view> role;
};
GroupName ParseGroupName(std::optional<std::string_view> cn);

}  // namespace tessarow::report
