// Groups inside groups: everything a group reaches through its member
// values at any depth (downward), or every group an entry reaches through
// memberOf (upward), with the chain of groups in between.
//
// The directory is read level by level: the values met at one level that
// have not been met before are looked up together, one search per 200 DNs
// (several in flight at once with a look-up window), instead of one search
// per group. Each entry is read once per NestedGroups, so a cycle ends and
// a group shared by several roles costs one look-up. The walk needs no
// server-side transitive matching, so it works the same on any directory.
// For the 10,000 people of account 999999999999 moved one or two levels down
// into 250 team groups, `members -a 999999999999 -e --nested` took 1,026 ms
// (43 searches) where the direct report of the flat directory, one look-up
// per member, took 3,826 ms (bench/run P7, loopback, 11 rounds, 2 cores at
// a load of 2 to 3).
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ldap/directory.h"
#include "ldap/ldap_map.h"

namespace tessarow::ldap {

// How many levels of groups below a start are read. A group found at this
// depth is not expanded; when it has values of its own the caller gets the
// NestingTooDeep notice.
inline constexpr size_t kNestingLimit = 32;

enum class NestedKind {
  kUser,   // downward only: an entry of object class user
  kGroup,  // an entry of object class group under the search base
  kOther,  // anything else: a contact, a foreign principal, a dangling value, an entry outside the base
};

// One entry met on the way.
struct NestedEntry {
  NestedKind kind = NestedKind::kOther;
  std::string dn;                   // as the link value that first named it
  std::string name;                 // group: its first cn (the DN when none)
  std::vector<std::string> person;  // user: its name then mail values, as a person look-up gives them
  std::vector<std::string> links;   // group: its member (or memberOf) values, every slice
  // group: the entry each link names, in the order of `links`, once its
  // level has been read (null where none was made).
  std::vector<const NestedEntry*> linked;
};

// One entry reached from a start.
struct Reached {
  const NestedEntry* entry;
  std::string_view value;              // the link value as stored in the group that holds it
  std::vector<std::string_view> via;   // names of the groups between the start and the entry, from the start on
};

// Downward (kMembers) the starts are role groups, and users, groups and
// others are reached; upward (kMemberOf) the start is a person, and groups
// (or others) are reached.
class NestedGroups {
 public:
  // `directory` must outlive the object. Up to `window` searches of one
  // level are on their way at once.
  NestedGroups(NestedDirection direction, Directory& directory, int window);

  // Reads the links of each start (its member, or memberOf, values with
  // every slice), then every level below them down to kNestingLimit.
  // `starts` are entries of a search that asked for those values: the role
  // groups, or the person.
  std::expected<void, DirectoryError> Expand(std::span<const NamedEntry> starts);

  // Everything the start with this DN reaches, each entry once: the
  // shortest chain, and of equally short ones the first in name order. In
  // the order of a walk from the start that takes each group's values in
  // their stored order and descends into a group where its chain leads.
  // Groups at kNestingLimit that hold values are named through the
  // directory's notices.
  std::vector<Reached> ReachedFrom(std::string_view startDn) const;

 private:
  // The entry a read answer is about, filled in from it and no longer
  // `asked`; null when it is not among them.
  NestedEntry* Take(std::string_view dn, const AttributeMap& attributes, std::unordered_set<const NestedEntry*>& asked);

  NestedDirection direction_;
  Directory& directory_;
  int window_;
  // By DnKey; a node stays where it is, so `linked` and the levels point
  // into it.
  std::unordered_map<std::string, NestedEntry> entries_;
};

}  // namespace tessarow::ldap
