#include "members/member_reports.h"

#include <optional>

#include "ldap/dn_text.h"
#include "ldap/group_members.h"
#include "ldap/member_lookups.h"
#include "ldap/nested_groups.h"
#include "report/group_name.h"

namespace tessarow::members {
namespace {

using ldap::Directory;
using ldap::DirectoryError;

// A role group and what its cn says, the same for each of its rows.
struct Role {
  report::RoleGroup group;
  report::GroupName name;
};

Role RoleOf(const ldap::NamedEntry& entry) {
  const std::optional<std::string_view> cn = entry.named() ? std::optional(entry.name) : std::nullopt;
  return {.group = {.group = cn, .groupDn = entry.dn}, .name = report::ParseGroupName(cn)};
}

// What a member that no look-up found gives.
const ldap::PersonValues& NoPerson() {
  static const ldap::PersonValues kNone;
  return kNone;
}

// The row of one member of `role` from what its look-up gave.
void WriteMember(const Role& role, std::string_view member, const ldap::PersonValues& person,
                 std::span<const std::string_view> via, report::Renderer& out) {
  // Not a user under the search base (a nested group, a contact, a
  // dangling value): the DN itself stands for the name.
  std::string displayName;
  std::string_view name = member;
  std::optional<std::string_view> email;
  if (!person.empty()) {
    displayName = DisplayName(person.front());
    name = displayName;
    if (person.size() == 2) email = person[1];
  }
  out.Member({.group = role.group.group,
              .kind = role.name.kind,
              .account = role.name.account,
              .role = role.name.role,
              .memberDn = member,
              .name = name,
              .email = email,
              .via = via});
}

// The worker behind the text report: the members of each group one look-up
// each, after the missing slices of a large group have been fetched
// (ldap/member_lookups.h). Answers whether it found any group.
std::expected<bool, DirectoryError> searchAllMembers(std::string_view prefix, Directory& directory,
                                                     report::Progress& progress, report::Renderer& out,
                                                     int lookupWindow) {
  auto result = directory.GroupsByPrefix(prefix, /*withMembers=*/true);
  if (!result) return std::unexpected(std::move(result.error()));
  const std::vector<ldap::NamedEntry> entries = ldap::InNameOrder(*result, "cn");
  ldap::MemberLookups lookups(directory, entries, lookupWindow);
  for (const ldap::NamedEntry& entry : entries) {
    const Role role = RoleOf(entry);
    out.RoleBegins(role.group);
    auto members = lookups.OpenNextGroup();
    if (!members) return std::unexpected(std::move(members.error()));
    const size_t total = members->size();
    size_t done = 0;
    progress.MembersLookedUp(role.group, prefix, done, total);
    for (std::string_view member : *members) {
      auto person = lookups.Next();
      if (!person) return std::unexpected(std::move(person.error()));
      progress.MembersLookedUp(role.group, prefix, ++done, total);
      WriteMember(role, member, *person, {}, out);
    }
    out.RoleEnds();
  }
  return !entries.empty();
}

// The role groups of `prefix` with every user, contact or other non-group
// entry reached through member values at any depth (ldap/nested_groups.h).
// Answers whether it found any group.
std::expected<bool, DirectoryError> searchNestedMembers(std::string_view prefix, Directory& directory,
                                                        report::Progress& progress, report::Renderer& out,
                                                        int lookupWindow) {
  auto result = directory.GroupsByPrefix(prefix, /*withMembers=*/true);
  if (!result) return std::unexpected(std::move(result.error()));
  const std::vector<ldap::NamedEntry> entries = ldap::InNameOrder(*result, "cn");
  ldap::NestedGroups nested(ldap::NestedDirection::kMembers, directory, lookupWindow);
  if (auto expanded = nested.Expand(entries); !expanded) return std::unexpected(std::move(expanded.error()));

  for (const ldap::NamedEntry& entry : entries) {
    const Role role = RoleOf(entry);
    out.RoleBegins(role.group);
    const std::vector<ldap::Reached> reached = nested.ReachedFrom(entry.dn);
    const size_t total = reached.size();
    size_t done = 0;
    for (const ldap::Reached& member : reached) {
      progress.MembersLookedUp(role.group, prefix, ++done, total);
      // A group stands for its members, which follow it.
      if (member.entry->kind == ldap::NestedKind::kGroup) continue;
      WriteMember(role, member.value, member.entry->kind == ldap::NestedKind::kUser ? member.entry->person : NoPerson(),
                  member.via, out);
    }
    out.RoleEnds();
  }
  return !entries.empty();
}

// The rows of the groups of one prefix for the data formats: the names and
// addresses of a group's members are read in bulk.
std::expected<void, DirectoryError> searchMemberRows(std::string_view prefix, Directory& directory,
                                                     report::Progress& progress, report::Renderer& out) {
  auto result = directory.GroupsByPrefix(prefix, /*withMembers=*/true);
  if (!result) return std::unexpected(std::move(result.error()));
  for (const ldap::NamedEntry& entry : ldap::InNameOrder(*result, "cn")) {
    const Role role = RoleOf(entry);
    auto members = ldap::LdapRangedValues(entry.dn, entry.attributes, ldap::kGroupMember, directory);
    if (!members) return std::unexpected(std::move(members.error()));
    auto people = directory.PeopleByDn(members->values);
    if (!people) return std::unexpected(std::move(people.error()));
    const size_t total = members->values.size();
    size_t done = 0;
    for (std::string_view member : members->values) {
      auto person = people->find(ldap::DnKey(member));
      WriteMember(role, member, person == people->end() ? NoPerson() : person->second, {}, out);
      progress.MembersLookedUp(role.group, prefix, ++done, total);
    }
  }
  return {};
}

}  // namespace

std::string DisplayName(std::string_view name) {
  size_t comma = name.find(',');
  if (comma == std::string_view::npos || name.find(',', comma + 1) != std::string_view::npos) return std::string(name);
  std::string display(name.substr(comma + 1));
  display += ' ';
  display += name.substr(0, comma);
  return display;
}

std::expected<void, DirectoryError> ReturnAllMembers(Directory& directory, std::string_view prefix,
                                                     report::Progress& progress, report::Renderer& out,
                                                     int lookupWindow, bool nested) {
  out.Begin(report::Report::kRoleMembers, prefix);
  if (prefix.empty()) {
    out.InputMissing();
    return {};
  }
  auto found = nested ? searchNestedMembers(prefix, directory, progress, out, lookupWindow)
                      : searchAllMembers(prefix, directory, progress, out, lookupWindow);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) out.NoneFound();
  return {};
}

std::expected<void, DirectoryError> MemberRows(Directory& directory, std::span<const std::string_view> prefixes,
                                               report::Progress& progress, report::Renderer& out, bool nested,
                                               int lookupWindow) {
  for (std::string_view prefix : prefixes) {
    out.Begin(report::Report::kRoleMembers, prefix);
    if (nested) {
      auto listed = searchNestedMembers(prefix, directory, progress, out, lookupWindow);
      if (!listed) return std::unexpected(std::move(listed.error()));
      continue;
    }
    auto listed = searchMemberRows(prefix, directory, progress, out);
    if (!listed) return std::unexpected(std::move(listed.error()));
  }
  return {};
}

}  // namespace tessarow::members
