// The directory as the reports ask it: one interface for the named queries,
// each answered with the entries as the directory holds them (an LdapMap:
// DN -> attribute name -> values, names as the server sent them, so a long
// value list comes in slices, ldap/group_members.h). The session directory
// (ldap/session_directory.h) asks a server over one client session, with
// the filters and attribute lists of ldap/queries.h; tests use a fake built
// from a few entries. Everything above this interface (the slices, the
// nested walk, the reports' rows) works the same over either.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ldap/directory_error.h"
#include "ldap/ldap_map.h"
#include "ldap/notices.h"

namespace tessarow::ldap {

// An attribute whose values may come in slices, and the object class of the
// entries that carry it (a slice is asked for by DN within that class).
// Names are matched byte for byte, as the reports match the plain names.
struct RangedAttribute {
  std::string_view name;         // "member"
  std::string_view objectClass;  // "group"
};

inline constexpr RangedAttribute kGroupMember{.name = "member", .objectClass = "group"};
inline constexpr RangedAttribute kUserMemberOf{.name = "memberOf", .objectClass = "user"};
inline constexpr RangedAttribute kGroupMemberOf{.name = "memberOf", .objectClass = "group"};

// Which way groups inside groups are followed (ldap/nested_groups.h), and so
// what a level of the walk reads.
enum class NestedDirection {
  kMembers,   // follows member: users (name, mail), groups (cn, member) and others are read
  kMemberOf,  // follows memberOf: groups (cn, memberOf) are read
};

// What a look-up of a person by DN gives: every value of name and of mail,
// in the order the server sent them; empty when no user entry has the DN.
using PersonValues = std::vector<std::string>;

// Person look-ups by DN, one per DN, answered in the order the DNs were
// added, with up to a window of them on their way at once.
class PersonLookups {
 public:
  virtual ~PersonLookups() = default;
  // Appends DNs to look up; the texts must outlive the object. Until all
  // the DNs added so far have been read, nothing else is asked of the
  // directory: look-ups may already be on their way.
  virtual void Add(std::span<const std::string_view> dns) = 0;
  // The person of the next DN added, or the failure its look-up gave; after
  // a failure the object is not to be used again.
  virtual std::expected<PersonValues, DirectoryError> Next() = 0;
};

// People by DnKey (ldap/dn_text.h) of their DN.
using PeopleByKey = std::unordered_map<std::string, PersonValues>;

class Directory {
 public:
  virtual ~Directory() = default;

  // Where notices that are no failure go.
  virtual Notices& notices() = 0;

  // The DN of the first entry whose mail is `address`; empty text for none.
  virtual std::expected<std::string, DirectoryError> PersonByAddress(std::string_view address) = 0;

  // The groups whose cn begins with `prefix` (letter case aside, as the
  // server matches), with cn and, when `withMembers`, member.
  virtual std::expected<LdapMap, DirectoryError> GroupsByPrefix(std::string_view prefix, bool withMembers) = 0;

  // Those of them whose member values hold `dn`, as the server matches it,
  // with cn only.
  virtual std::expected<LdapMap, DirectoryError> GroupsOfMember(std::string_view prefix, std::string_view dn) = 0;

  // The user entry with exactly this DN, with cn and memberOf.
  virtual std::expected<LdapMap, DirectoryError> PersonWithGroups(std::string_view dn) = 0;

  // The entry of `attribute.objectClass` with this DN, asked for the slice of
  // `attribute` that starts at `low` and runs to the end (`member;range=
  // 1500-*`); the directory answers with as much as it hands out at once.
  virtual std::expected<LdapMap, DirectoryError> Slice(std::string_view dn, RangedAttribute attribute,
                                                       uint64_t low) = 0;

  // Look-ups of people one by one, up to `window` on their way at once (1:
  // one at a time).
  virtual std::unique_ptr<PersonLookups> LookUpPeople(int window) = 0;

  // The people among `dns`, read in bulk.
  virtual std::expected<PeopleByKey, DirectoryError> PeopleByDn(std::span<const std::string_view> dns) = 0;

  // The entries among `dns` that a level of the nested walk reads, in bulk,
  // up to `window` searches on their way at once: the answers of the
  // searches in the order they were sent, each entry in one of them.
  virtual std::expected<std::vector<LdapMap>, DirectoryError> NestedLevel(std::span<const std::string> dns,
                                                                          NestedDirection direction, int window) = 0;
};

}  // namespace tessarow::ldap
