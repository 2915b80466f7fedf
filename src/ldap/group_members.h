// The member values of a group entry. Active Directory hands out at most a
// fixed number of values of one attribute per entry (1,500 by default): a
// larger group arrives as `member;range=0-1499` instead of `member`, and the
// rest has to be asked for one slice at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "ldap/ldap_connections.h"
#include "ldap/ldap_map.h"

namespace tessarow::ldap {

// The attribute name that starts a slice of member values. Matched byte for
// byte, as the reports match `member` itself.
inline constexpr std::string_view kMemberRangeName = "member;range=";

// The slice an attribute name announces: LOW-HIGH, or LOW-* for the last one.
struct MemberRange {
  uint64_t low = 0;
  uint64_t high = 0;  // unused when `last`
  bool last = false;
};

// The slice of `member;range=LOW-HIGH` or `member;range=LOW-*`; nothing for
// any other name, and nothing for a range that is not two decimal numbers
// with LOW <= HIGH and room for HIGH + 1 (a "*" HIGH is always well formed).
std::optional<MemberRange> ParseMemberRange(std::string_view name);

// Every member value of one group: those of `member`, then those of each
// `member;range=...` attribute, then the slices still missing, fetched by DN
// until one ends in "*". A reply without a slice, or a malformed or
// non-advancing range, ends the fetching; values already received are kept.
struct GroupMembers {
  std::vector<std::string_view> values;  // in the order the server sent them
  std::vector<LdapMap> replies;          // the follow-up results `values` views
};

// `dn` and `attributes` are one entry of a group search that asked for
// `member`; they must outlive the result. A failed follow-up is the error.
std::expected<GroupMembers, DirectoryError> LdapGroupMembers(std::string_view dn, const AttributeMap& attributes,
                                                             Session& session);

}  // namespace tessarow::ldap
