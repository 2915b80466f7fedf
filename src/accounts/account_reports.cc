#include "accounts/account_reports.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "base/ascii_case.h"
#include "ldap/dn_text.h"
#include "ldap/group_members.h"
#include "ldap/nested_groups.h"
#include "report/group_name.h"

namespace tessarow::accounts {
namespace {

using ldap::Directory;
using ldap::DirectoryError;
using report::Report;

// The cn of a named entry; nothing for an entry without one.
std::optional<std::string_view> GroupCn(const ldap::NamedEntry& entry) {
  return entry.named() ? std::optional(entry.name) : std::nullopt;
}

// The row of one group, its columns read from the cn.
report::AccountRow RowOf(std::string_view email, std::string_view dn, std::optional<std::string_view> cn,
                         std::string_view groupDn, std::span<const std::string_view> via = {}) {
  const report::GroupName name = report::ParseGroupName(cn);
  return {.person = email,
          .personDn = dn,
          .group = cn,
          .groupDn = groupDn,
          .kind = name.kind,
          .account = name.account,
          .role = name.role,
          .via = via};
}

// The groups whose member values hold the person's DN byte for byte, with
// every slice of a large list.
std::expected<bool, DirectoryError> searchPrefUserAccounts(std::string_view email, std::string_view dn,
                                                           std::string_view prefix, Directory& directory,
                                                           report::Renderer& out) {
  auto groups = directory.GroupsByPrefix(prefix, /*withMembers=*/true);
  if (!groups) return std::unexpected(std::move(groups.error()));
  out.ListBegins();
  bool found = false;
  for (const ldap::NamedEntry& group : ldap::InNameOrder(*groups, "cn")) {
    auto members = ldap::LdapRangedValues(group.dn, group.attributes, ldap::kGroupMember, directory);
    if (!members) return std::unexpected(std::move(members.error()));
    for (std::string_view member : members->values) {
      if (member != dn) continue;
      found = true;
      out.Account(RowOf(email, dn, GroupCn(group), group.dn));
    }
  }
  return found;
}

// The groups of the person's memberOf values, with every slice, the cn read
// from each value.
std::expected<bool, DirectoryError> searchAllUserAccounts(std::string_view email, std::string_view dn,
                                                          Directory& directory, report::Renderer& out) {
  auto person = directory.PersonWithGroups(dn);
  if (!person) return std::unexpected(std::move(person.error()));
  out.ListBegins();
  bool found = false;
  for (const ldap::NamedEntry& entry : ldap::InNameOrder(*person, "cn")) {
    auto groups = ldap::LdapRangedValues(entry.dn, entry.attributes, ldap::kUserMemberOf, directory);
    if (!groups) return std::unexpected(std::move(groups.error()));
    for (std::string_view group : groups->values) {
      found = true;
      std::optional<std::string> cn = ldap::FirstComponentValue(group, "cn");
      out.Account(RowOf(email, dn, cn ? std::optional<std::string_view>(*cn) : std::nullopt, group));
    }
  }
  return found;
}

// Every group the person reaches through memberOf at any depth, each once
// with the groups in between as its via (from the group down to the
// person): with an empty `prefix` all of them, in the order of a walk from
// the person's memberOf values; else those whose cn begins with `prefix`,
// by name.
std::expected<bool, DirectoryError> searchNestedUserAccounts(std::string_view email, std::string_view dn,
                                                             std::string_view prefix, Directory& directory,
                                                             report::Renderer& out, int lookupWindow) {
  auto person = directory.PersonWithGroups(dn);
  if (!person) return std::unexpected(std::move(person.error()));
  out.ListBegins();
  const std::vector<ldap::NamedEntry> entries = ldap::InNameOrder(*person, "cn");
  ldap::NestedGroups nested(ldap::NestedDirection::kMemberOf, directory, lookupWindow);
  if (auto expanded = nested.Expand(entries); !expanded) return std::unexpected(std::move(expanded.error()));

  bool found = false;
  for (const ldap::NamedEntry& entry : entries) {
    std::vector<ldap::Reached> reached = nested.ReachedFrom(entry.dn);
    // The chain as a role review reads it: from the group down to the person.
    for (ldap::Reached& group : reached) std::ranges::reverse(group.via);
    if (prefix.empty()) {
      for (const ldap::Reached& group : reached) {
        found = true;
        std::optional<std::string> cn;
        if (group.entry->kind == ldap::NestedKind::kGroup) {
          cn = group.entry->name;
        } else {
          cn = ldap::FirstComponentValue(group.value, "cn");
        }
        out.Account(RowOf(email, dn, cn ? std::optional<std::string_view>(*cn) : std::nullopt, group.value, group.via));
      }
      continue;
    }
    // The groups of the prefix, in the order of the direct report: by
    // name, then DN. The server matches the prefix without regard to case
    // there, and so does this.
    std::vector<const ldap::Reached*> named;
    for (const ldap::Reached& group : reached) {
      if (group.entry->kind == ldap::NestedKind::kGroup && base::StartsWithIgnoringAsciiCase(group.entry->name, prefix))
        named.push_back(&group);
    }
    std::ranges::sort(named, [](const ldap::Reached* a, const ldap::Reached* b) {
      return std::tie(a->entry->name, a->entry->dn) < std::tie(b->entry->name, b->entry->dn);
    });
    for (const ldap::Reached* group : named) {
      found = true;
      out.Account(RowOf(email, dn, group->entry->name, group->value, group->via));
    }
  }
  return found;
}

// Every group of the prefix by name.
std::expected<bool, DirectoryError> searchAllAccounts(std::string_view prefix, bool withMembers, Directory& directory,
                                                      report::Renderer& out) {
  auto groups = directory.GroupsByPrefix(prefix, withMembers);
  if (!groups) return std::unexpected(std::move(groups.error()));
  out.ListBegins();
  bool found = false;
  for (const ldap::NamedEntry& group : ldap::InNameOrder(*groups, "cn")) {
    found = true;
    out.Account(RowOf({}, {}, GroupCn(group), group.dn));
  }
  return found;
}

// The text reports on one person: the input test, the person's DN by
// address, then the worker, and the report's NoneFound when it found nothing.
template <typename Worker>
std::expected<void, DirectoryError> ReportOnPerson(Directory& directory, bool inputMissing, std::string_view email,
                                                   report::Renderer& out, const Worker& worker) {
  if (inputMissing) {
    out.InputMissing();
    return {};
  }
  auto dn = directory.PersonByAddress(email);
  if (!dn) return std::unexpected(std::move(dn.error()));
  if (dn->empty()) {
    out.PersonUnknown();
    return {};
  }
  auto found = worker(*dn);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) out.NoneFound();
  return {};
}

// The person's DN for the data formats, for `rows`; false when no entry
// holds the address.
template <typename Rows>
std::expected<bool, DirectoryError> RowsOnPerson(Directory& directory, std::string_view email, const Rows& rows) {
  auto dn = directory.PersonByAddress(email);
  if (!dn) return std::unexpected(std::move(dn.error()));
  if (dn->empty()) return false;
  if (auto listed = rows(*dn); !listed) return std::unexpected(std::move(listed.error()));
  return true;
}

}  // namespace

std::expected<void, DirectoryError> ReturnPrefUserAccounts(Directory& directory, std::string_view prefix,
                                                           std::string_view email, report::Renderer& out,
                                                           const Nesting& nesting) {
  out.Begin(Report::kPersonsGroupsOfPrefix, prefix);
  return ReportOnPerson(directory, prefix.empty() || email.empty(), email, out, [&](std::string_view dn) {
    return nesting.nested ? searchNestedUserAccounts(email, dn, prefix, directory, out, nesting.lookupWindow)
                          : searchPrefUserAccounts(email, dn, prefix, directory, out);
  });
}

std::expected<void, DirectoryError> ReturnAllUserAccounts(Directory& directory, std::string_view email,
                                                          report::Renderer& out, const Nesting& nesting) {
  out.Begin(Report::kPersonsGroups, {});
  return ReportOnPerson(directory, email.empty(), email, out, [&](std::string_view dn) {
    return nesting.nested ? searchNestedUserAccounts(email, dn, {}, directory, out, nesting.lookupWindow)
                          : searchAllUserAccounts(email, dn, directory, out);
  });
}

std::expected<void, DirectoryError> ReturnAllAccounts(Directory& directory, std::string_view prefix,
                                                      report::Renderer& out) {
  out.Begin(Report::kGroups, prefix);
  if (prefix.empty()) {
    out.InputMissing();
    return {};
  }
  auto found = searchAllAccounts(prefix, /*withMembers=*/true, directory, out);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) out.NoneFound();
  return {};
}

std::expected<bool, DirectoryError> PersonAccountRows(Directory& directory, std::span<const std::string_view> prefixes,
                                                      std::string_view email, report::Renderer& out,
                                                      const Nesting& nesting) {
  return RowsOnPerson(directory, email, [&](std::string_view dn) -> std::expected<void, DirectoryError> {
    for (std::string_view prefix : prefixes) {
      out.Begin(Report::kPersonsGroupsOfPrefix, prefix);
      if (nesting.nested) {
        auto found = searchNestedUserAccounts(email, dn, prefix, directory, out, nesting.lookupWindow);
        if (!found) return std::unexpected(std::move(found.error()));
        continue;
      }
      auto groups = directory.GroupsOfMember(prefix, dn);
      if (!groups) return std::unexpected(std::move(groups.error()));
      out.ListBegins();
      for (const ldap::NamedEntry& group : ldap::InNameOrder(*groups, "cn")) {
        out.Account(RowOf(email, dn, GroupCn(group), group.dn));
      }
    }
    return {};
  });
}

std::expected<bool, DirectoryError> PersonGroupRows(Directory& directory, std::string_view email, report::Renderer& out,
                                                    const Nesting& nesting) {
  out.Begin(Report::kPersonsGroups, {});
  return RowsOnPerson(directory, email, [&](std::string_view dn) -> std::expected<void, DirectoryError> {
    auto found = nesting.nested ? searchNestedUserAccounts(email, dn, {}, directory, out, nesting.lookupWindow)
                                : searchAllUserAccounts(email, dn, directory, out);
    if (!found) return std::unexpected(std::move(found.error()));
    return {};
  });
}

std::expected<void, DirectoryError> AccountRows(Directory& directory, std::span<const std::string_view> prefixes,
                                                report::Renderer& out) {
  for (std::string_view prefix : prefixes) {
    out.Begin(Report::kGroups, prefix);
    auto found = searchAllAccounts(prefix, /*withMembers=*/false, directory, out);
    if (!found) return std::unexpected(std::move(found.error()));
  }
  return {};
}

}  // namespace tessarow::accounts
