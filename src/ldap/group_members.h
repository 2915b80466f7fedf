// The values of a membership attribute: `member` of a group entry, `memberOf`
// of a user entry. Active Directory hands out at most a fixed number of
// values of one attribute per entry (1,500 by default): a larger list arrives
// as `member;range=0-1499` (or `memberOf;range=0-1499`) instead of the plain
// name, and the rest has to be asked for one slice at a time
// (Directory::Slice).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "ldap/directory.h"
#include "ldap/ldap_map.h"

namespace tessarow::ldap {

// The slice an attribute name announces: LOW-HIGH, or LOW-* for the last one.
struct ValueRange {
  uint64_t low = 0;
  uint64_t high = 0;  // unused when `last`
  bool last = false;
};

// The slice of `<attribute>;range=LOW-HIGH` or `<attribute>;range=LOW-*`;
// nothing for any other name, and nothing for a range that is not two decimal
// numbers with LOW <= HIGH and room for HIGH + 1 (a "*" HIGH is always well
// formed).
std::optional<ValueRange> ParseValueRange(std::string_view name, std::string_view attribute);

// Every value of one ranged attribute of one entry: those of the plain name,
// then those of each `<name>;range=...` attribute, then the slices still
// missing, fetched by DN until one ends in "*". A reply without a slice, or a
// malformed or non-advancing range, ends the fetching; values already
// received are kept.
struct RangedValues {
  std::vector<std::string_view> values;  // in the order the server sent them
  std::vector<LdapMap> replies;          // the follow-up results `values` views
};

// `dn` and `attributes` are one entry of a search that asked for
// `attribute.name`; they must outlive the result. A failed follow-up is the
// error.
std::expected<RangedValues, DirectoryError> LdapRangedValues(std::string_view dn, const AttributeMap& attributes,
                                                             RangedAttribute attribute, Directory& directory);

// Whether LdapRangedValues would fetch slices for this entry: its last slice
// is well formed and not the last one. Without, it asks nothing.
bool SlicesMissing(const AttributeMap& attributes, RangedAttribute attribute);

}  // namespace tessarow::ldap
