#include "members/member_reports.h"

#include <optional>

#include "ldap/dn_text.h"
#include "ldap/group_members.h"
#include "ldap/nested_groups.h"

namespace tessarow::members {
namespace {

using ldap::DirectoryError;
using ldap::Session;

constexpr std::string_view kEmptyAccount = "Empty account.";
constexpr std::string_view kNoGroups = "No groups found.";

}  // namespace

std::string DisplayName(std::string_view name) {
  size_t comma = name.find(',');
  if (comma == std::string_view::npos || name.find(',', comma + 1) != std::string_view::npos) return std::string(name);
  std::string display(name.substr(comma + 1));
  display += ' ';
  display += name.substr(0, comma);
  return display;
}

std::string RoleOf(std::string_view cn, std::string_view prefix) {
  std::string target = std::string(prefix) + " ";
  std::string role;
  size_t from = 0;
  for (size_t at; (at = cn.find(target, from)) != std::string_view::npos; from = at + target.size()) {
    role += cn.substr(from, at - from);
  }
  role += cn.substr(from);
  return role;
}

namespace {

const std::vector<std::string> kNameAndMail = {"name", "mail"};

// The row of one member from what its look-up gave.
report::MemberRow RowOf(const ldap::NamedEntry& group, std::string_view member,
                        const std::vector<std::string>& values) {
  report::MemberRow row{.group = group.named() ? std::optional(group.name) : std::nullopt,
                        .memberDn = member,
                        .name = {},
                        .email = std::nullopt};
  if (values.empty()) {
    // Not a user under the search base (a nested group, a contact, a
    // dangling value): the DN itself stands for the name.
    row.name = std::string(member);
  } else {
    row.name = DisplayName(values.front());
    if (values.size() == 2) row.email = values[1];
  }
  return row;
}

// The rows of the groups of one prefix for the data formats: the names and
// addresses of a group's members come from one search per 200 members
// instead of one per member.
std::expected<void, DirectoryError> searchMemberRows(std::string_view prefix, Session& session,
                                                     report::Progress& progress, report::Renderer& out) {
  auto result = ldap::LdapGroupsByPrefix(prefix, /*withMembers=*/true, session);
  if (!result) return std::unexpected(std::move(result.error()));
  static const std::vector<std::string> kNone;
  for (const ldap::NamedEntry& group : ldap::InNameOrder(*result, "cn")) {
    auto members = ldap::LdapGroupMembers(group.dn, group.attributes, session);
    if (!members) return std::unexpected(std::move(members.error()));
    auto users = ldap::LdapUsersByDn(members->values, kNameAndMail, session);
    if (!users) return std::unexpected(std::move(users.error()));
    const std::string role = group.named() ? RoleOf(group.name, prefix) : std::string(group.dn);
    const size_t total = members->values.size();
    size_t done = 0;
    for (std::string_view member : members->values) {
      auto user = users->find(ldap::DnKey(member));
      out.Member(RowOf(group, member, user == users->end() ? kNone : user->second));
      progress.MembersLookedUp(role, ++done, total);
    }
  }
  return {};
}

}  // namespace

std::expected<bool, DirectoryError> searchNestedMembers(std::string_view prefix, Session& session,
                                                        report::Progress& progress, report::Renderer& out,
                                                        int lookupWindow) {
  auto result = ldap::LdapGroupsByPrefix(prefix, /*withMembers=*/true, session);
  if (!result) return std::unexpected(std::move(result.error()));
  const std::vector<ldap::NamedEntry> entries = ldap::InNameOrder(*result, "cn");
  ldap::NestedGroups nested(ldap::NestedDirection::kMembers, session, lookupWindow);
  for (const ldap::NamedEntry& group : entries) {
    auto values = ldap::LdapGroupMembers(group.dn, group.attributes, session);
    if (!values) return std::unexpected(std::move(values.error()));
    nested.AddStart(group.dn, group.name, values->values);
  }
  if (auto expanded = nested.Expand(); !expanded) return std::unexpected(std::move(expanded.error()));

  static const std::vector<std::string> kNone;
  for (const ldap::NamedEntry& group : entries) {
    const std::string role = group.named() ? RoleOf(group.name, prefix) : std::string(group.dn);
    out.Line(role + ": ");
    const std::vector<ldap::Reached> reached = nested.ReachedFrom(group.dn);
    const size_t total = reached.size();
    size_t done = 0;
    for (const ldap::Reached& member : reached) {
      progress.MembersLookedUp(role, ++done, total);
      // A group stands for its members, which follow it.
      if (member.entry->kind == ldap::NestedKind::kGroup) continue;
      report::MemberRow row =
          RowOf(group, member.value, member.entry->kind == ldap::NestedKind::kUser ? member.entry->person : kNone);
      row.via = member.via;
      out.Member(row);
    }
    out.Line("");
  }
  return !entries.empty();
}

std::expected<bool, DirectoryError> searchAllMembers(std::string_view prefix, Session& session,
                                                     report::Progress& progress, report::Renderer& out,
                                                     int lookupWindow) {
  auto result = ldap::LdapGroupsByPrefix(prefix, /*withMembers=*/true, session);
  if (!result) return std::unexpected(std::move(result.error()));

  const std::vector<ldap::NamedEntry> entries = ldap::InNameOrder(*result, "cn");
  // With a wide window the look-ups of the groups that follow go out while
  // this group's are answered, as long as their members need no search of
  // their own: the requests stay those of one at a time, in the same order.
  // (Refilling the window at every group cost about 2 round trips a group.)
  ldap::NameLookups lookups(kNameAndMail, session, lookupWindow);
  std::vector<ldap::RangedValues> members(entries.size());
  size_t listed = 0;  // groups whose members have been handed to `lookups`
  auto list = [&]() -> std::expected<void, DirectoryError> {
    const ldap::NamedEntry& found = entries[listed];
    auto values = ldap::LdapGroupMembers(found.dn, found.attributes, session);
    if (!values) return std::unexpected(std::move(values.error()));
    members[listed] = std::move(*values);
    lookups.Add(members[listed].values);
    ++listed;
    return {};
  };

  for (size_t index = 0; index < entries.size(); ++index) {
    const ldap::NamedEntry& found = entries[index];
    const std::string role = found.named() ? RoleOf(found.name, prefix) : std::string(found.dn);
    out.Line(role + ": ");
    if (listed == index) {
      if (auto fetched = list(); !fetched) return std::unexpected(std::move(fetched.error()));
    }
    while (lookups.wide() && listed < entries.size() &&
           !ldap::SlicesMissing(entries[listed].attributes, ldap::kGroupMember)) {
      if (auto fetched = list(); !fetched) return std::unexpected(std::move(fetched.error()));
    }
    const size_t total = members[index].values.size();
    size_t done = 0;
    progress.MembersLookedUp(role, done, total);
    for (std::string_view member : members[index].values) {
      auto looked = lookups.Next();
      if (!looked) return std::unexpected(std::move(looked.error()));
      progress.MembersLookedUp(role, ++done, total);
      out.Member(RowOf(found, member, *looked));
    }
    out.Line("");
  }
  return !entries.empty();
}

std::expected<void, DirectoryError> ReturnAllMembers(const report::Login& login, std::string_view prefix,
                                                     ldap::Notices& notices, report::Progress& progress,
                                                     report::Renderer& out, int lookupWindow, bool nested) {
  return report::RunReport(login, notices, prefix.empty(), kEmptyAccount, out,
                           [&](Session& session) -> std::expected<void, DirectoryError> {
                             auto found = nested ? searchNestedMembers(prefix, session, progress, out, lookupWindow)
                                                 : searchAllMembers(prefix, session, progress, out, lookupWindow);
                             if (!found) return std::unexpected(std::move(found.error()));
                             if (!*found) out.Line(kNoGroups);
                             return {};
                           });
}

std::expected<void, DirectoryError> MemberRows(const report::Login& login, std::span<const std::string_view> prefixes,
                                               ldap::Notices& notices, report::Progress& progress,
                                               report::Renderer& out, bool nested, int lookupWindow) {
  auto session = ldap::Connect(login.server, login.user, login.password, notices, login.options);
  if (!session) return std::unexpected(std::move(session.error()));
  for (std::string_view prefix : prefixes) {
    if (nested) {
      auto listed = searchNestedMembers(prefix, **session, progress, out, lookupWindow);
      if (!listed) return std::unexpected(std::move(listed.error()));
      continue;
    }
    auto listed = searchMemberRows(prefix, **session, progress, out);
    if (!listed) return std::unexpected(std::move(listed.error()));
  }
  return {};
}

}  // namespace tessarow::members
