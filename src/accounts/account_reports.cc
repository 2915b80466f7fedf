#include "accounts/account_reports.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <string>

#include "base/ascii_case.h"
#include "ldap/dn_text.h"
#include "ldap/group_members.h"
#include "ldap/nested_groups.h"

namespace tessarow::accounts {
namespace {

using ldap::DirectoryError;
using ldap::Session;

constexpr std::string_view kEmptyInput = "Empty Input";
constexpr std::string_view kNotValidEmail = "Not a valid email";
constexpr std::string_view kNoPrefixAccounts = "No accounts found with this email and group prefix.";
constexpr std::string_view kNoGroups = "No groups found.";
constexpr std::string_view kAllUserHeader = "All accounts under this user: ";

// The cn of a named entry; nothing for an entry without one.
std::optional<std::string_view> GroupCn(const ldap::NamedEntry& entry) {
  return entry.named() ? std::optional(entry.name) : std::nullopt;
}

// The text reports on one person: the session, "Empty Input" when an input
// is missing, the person's DN by address ("Not a valid email" when none),
// then the worker, and `noneFound` when it found nothing.
template <typename Worker>
std::expected<void, DirectoryError> ReportOnPerson(const report::Login& login, ldap::Notices& notices,
                                                   bool inputMissing, std::string_view email, report::Renderer& out,
                                                   const Worker& worker, std::string_view noneFound) {
  return report::RunReport(login, notices, inputMissing, kEmptyInput, out,
                           [&](Session& session) -> std::expected<void, DirectoryError> {
                             auto dn = ldap::LdapLookupUser(email, session);
                             if (!dn) return std::unexpected(std::move(dn.error()));
                             if (dn->empty()) {
                               out.Line(kNotValidEmail);
                               return {};
                             }
                             auto found = worker(*dn, session);
                             if (!found) return std::unexpected(std::move(found.error()));
                             if (!*found) out.Line(noneFound);
                             return {};
                           });
}

}  // namespace

std::expected<bool, DirectoryError> searchPrefUserAccounts(std::string_view email, std::string_view dn,
                                                           std::string_view prefix, Session& session,
                                                           report::Renderer& out) {
  auto groups = ldap::LdapGroupsByPrefix(prefix, /*withMembers=*/true, session);
  if (!groups) return std::unexpected(std::move(groups.error()));
  out.Line(std::string(prefix) + " accounts under this user: ");
  bool found = false;
  for (const ldap::NamedEntry& group : ldap::InNameOrder(*groups, "cn")) {
    auto members = ldap::LdapGroupMembers(group.dn, group.attributes, session);
    if (!members) return std::unexpected(std::move(members.error()));
    for (std::string_view member : members->values) {
      if (member != dn) continue;
      found = true;
      out.Account({.person = email, .personDn = dn, .group = GroupCn(group), .groupDn = group.dn, .prefix = prefix});
    }
  }
  return found;
}

std::expected<bool, DirectoryError> searchAllUserAccounts(std::string_view email, std::string_view dn, Session& session,
                                                          report::Renderer& out) {
  auto person = ldap::LdapPersonWithGroups(dn, session);
  if (!person) return std::unexpected(std::move(person.error()));
  out.Line(kAllUserHeader);
  bool found = false;
  for (const ldap::NamedEntry& entry : ldap::InNameOrder(*person, "cn")) {
    auto groups = ldap::LdapUserGroups(entry.dn, entry.attributes, session);
    if (!groups) return std::unexpected(std::move(groups.error()));
    for (std::string_view group : groups->values) {
      found = true;
      std::optional<std::string> cn = ldap::FirstComponentValue(group, "cn");
      out.Account({.person = email,
                   .personDn = dn,
                   .group = cn ? std::optional<std::string_view>(*cn) : std::nullopt,
                   .groupDn = group,
                   .prefix = {}});
    }
  }
  return found;
}

std::expected<bool, DirectoryError> searchNestedUserAccounts(std::string_view email, std::string_view dn,
                                                             std::string_view prefix, Session& session,
                                                             report::Renderer& out, int lookupWindow) {
  auto person = ldap::LdapPersonWithGroups(dn, session);
  if (!person) return std::unexpected(std::move(person.error()));
  out.Line(prefix.empty() ? std::string(kAllUserHeader) : std::string(prefix) + " accounts under this user: ");
  const std::vector<ldap::NamedEntry> entries = ldap::InNameOrder(*person, "cn");
  ldap::NestedGroups nested(ldap::NestedDirection::kMemberOf, session, lookupWindow);
  for (const ldap::NamedEntry& entry : entries) {
    auto groups = ldap::LdapUserGroups(entry.dn, entry.attributes, session);
    if (!groups) return std::unexpected(std::move(groups.error()));
    nested.AddStart(entry.dn, entry.name, groups->values);
  }
  if (auto expanded = nested.Expand(); !expanded) return std::unexpected(std::move(expanded.error()));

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
        out.Account({.person = email,
                     .personDn = dn,
                     .group = cn ? std::optional<std::string_view>(*cn) : std::nullopt,
                     .groupDn = group.value,
                     .prefix = {},
                     .via = group.via});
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
      out.Account({.person = email,
                   .personDn = dn,
                   .group = group->entry->name,
                   .groupDn = group->value,
                   .prefix = prefix,
                   .via = group->via});
    }
  }
  return found;
}

std::expected<bool, DirectoryError> searchAllAccounts(std::string_view prefix, bool withMembers, Session& session,
                                                      report::Renderer& out) {
  auto groups = ldap::LdapGroupsByPrefix(prefix, withMembers, session);
  if (!groups) return std::unexpected(std::move(groups.error()));
  out.Line("All " + std::string(prefix) + " accounts. ");
  bool found = false;
  for (const ldap::NamedEntry& group : ldap::InNameOrder(*groups, "cn")) {
    found = true;
    out.Account({.person = {}, .personDn = {}, .group = GroupCn(group), .groupDn = group.dn, .prefix = prefix});
  }
  return found;
}

std::expected<void, DirectoryError> ReturnPrefUserAccounts(const report::Login& login, std::string_view prefix,
                                                           std::string_view email, ldap::Notices& notices,
                                                           report::Renderer& out, const Nesting& nesting) {
  auto worker = [&](std::string_view dn, Session& session) {
    return nesting.nested ? searchNestedUserAccounts(email, dn, prefix, session, out, nesting.lookupWindow)
                          : searchPrefUserAccounts(email, dn, prefix, session, out);
  };
  return ReportOnPerson(login, notices, prefix.empty() || email.empty(), email, out, worker, kNoPrefixAccounts);
}

std::expected<void, DirectoryError> ReturnAllUserAccounts(const report::Login& login, std::string_view email,
                                                          ldap::Notices& notices, report::Renderer& out,
                                                          const Nesting& nesting) {
  auto worker = [&](std::string_view dn, Session& session) {
    return nesting.nested ? searchNestedUserAccounts(email, dn, {}, session, out, nesting.lookupWindow)
                          : searchAllUserAccounts(email, dn, session, out);
  };
  return ReportOnPerson(login, notices, email.empty(), email, out, worker, kNoGroups);
}

std::expected<void, DirectoryError> ReturnAllAccounts(const report::Login& login, std::string_view prefix,
                                                      ldap::Notices& notices, report::Renderer& out) {
  return report::RunReport(login, notices, prefix.empty(), kEmptyInput, out,
                           [&](Session& session) -> std::expected<void, DirectoryError> {
                             auto found = searchAllAccounts(prefix, /*withMembers=*/true, session, out);
                             if (!found) return std::unexpected(std::move(found.error()));
                             if (!*found) out.Line(kNoGroups);
                             return {};
                           });
}

namespace {

// The person's DN in one session of the data formats, for `rows`; false
// when no entry holds the address.
template <typename Rows>
std::expected<bool, DirectoryError> RowsOnPerson(const report::Login& login, std::string_view email,
                                                 ldap::Notices& notices, const Rows& rows) {
  auto session = ldap::Connect(login.server, login.user, login.password, notices, login.options);
  if (!session) return std::unexpected(std::move(session.error()));
  auto dn = ldap::LdapLookupUser(email, **session);
  if (!dn) return std::unexpected(std::move(dn.error()));
  if (dn->empty()) return false;
  if (auto listed = rows(*dn, **session); !listed) return std::unexpected(std::move(listed.error()));
  return true;
}

}  // namespace

std::expected<bool, DirectoryError> PersonAccountRows(const report::Login& login,
                                                      std::span<const std::string_view> prefixes,
                                                      std::string_view email, ldap::Notices& notices,
                                                      report::Renderer& out, const Nesting& nesting) {
  return RowsOnPerson(
      login, email, notices, [&](std::string_view dn, Session& session) -> std::expected<void, DirectoryError> {
        for (std::string_view prefix : prefixes) {
          if (nesting.nested) {
            auto found = searchNestedUserAccounts(email, dn, prefix, session, out, nesting.lookupWindow);
            if (!found) return std::unexpected(std::move(found.error()));
            continue;
          }
          auto groups = ldap::LdapGroupsOfMember(prefix, dn, session);
          if (!groups) return std::unexpected(std::move(groups.error()));
          for (const ldap::NamedEntry& group : ldap::InNameOrder(*groups, "cn")) {
            out.Account(
                {.person = email, .personDn = dn, .group = GroupCn(group), .groupDn = group.dn, .prefix = prefix});
          }
        }
        return {};
      });
}

std::expected<bool, DirectoryError> PersonGroupRows(const report::Login& login, std::string_view email,
                                                    ldap::Notices& notices, report::Renderer& out,
                                                    const Nesting& nesting) {
  return RowsOnPerson(login, email, notices,
                      [&](std::string_view dn, Session& session) -> std::expected<void, DirectoryError> {
                        auto found = nesting.nested ? searchNestedUserAccounts(email, dn, {}, session, out,
                                                                               nesting.lookupWindow)
                                                    : searchAllUserAccounts(email, dn, session, out);
                        if (!found) return std::unexpected(std::move(found.error()));
                        return {};
                      });
}

std::expected<void, DirectoryError> AccountRows(const report::Login& login, std::span<const std::string_view> prefixes,
                                                ldap::Notices& notices, report::Renderer& out) {
  auto session = ldap::Connect(login.server, login.user, login.password, notices, login.options);
  if (!session) return std::unexpected(std::move(session.error()));
  for (std::string_view prefix : prefixes) {
    auto found = searchAllAccounts(prefix, /*withMembers=*/false, **session, out);
    if (!found) return std::unexpected(std::move(found.error()));
  }
  return {};
}

}  // namespace tessarow::accounts
