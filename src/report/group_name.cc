/*
 * Splits a group's cn into kind, account and role by its leading prefix. The parts are views into
 * the cn itself, so the cn must outlive the result.
 */
#include "report/group_name.h"

#include <string>

namespace tessarow::report {
namespace {

constexpr size_t kAccountDigits = 12;

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The beginning of a cn of the kind: the prefix and a space.
bool BeginsWith(std::string_view cn, std::string_view prefix) {
  // The cn must run past the prefix with a space: "AWS SSO" alone, or "AWS SSOAdmin", has no kind.
  return cn.size() > prefix.size() && cn.starts_with(prefix) && cn[prefix.size()] == ' ';
}

}  // namespace

GroupName ParseGroupName(std::optional<std::string_view> cn) {
  if (!cn) return {};
  if (BeginsWith(*cn, kAwsGroups)) {
    std::string_view rest = cn->substr(kAwsGroups.size() + 1);
    std::string_view number = rest.substr(0, kAccountDigits);
    // Twelve digits followed by the end or a space make an account. "AWS SSO 123456789012" gives
    // an empty but present role, while "AWS SSO 1234 Admin" keeps "1234 Admin" as the role.
    if (number.size() == kAccountDigits && IsDigits(number) &&
        (rest.size() == kAccountDigits || rest[kAccountDigits] == ' ')) {
      std::string_view role = rest.size() == kAccountDigits ? std::string_view() : rest.substr(kAccountDigits + 1);
      return {.kind = "aws", .account = number, .role = role};
    }
    return {.kind = "aws", .account = std::nullopt, .role = rest};
  }
  if (BeginsWith(*cn, kDivvyGroups))
    return {.kind = "divvycloud", .account = std::nullopt, .role = cn->substr(kDivvyGroups.size() + 1)};
  return {.kind = std::nullopt, .account = std::nullopt, .role = *cn};
}

}  // namespace tessarow::report
