// The account reports of `accounts`: one person's account groups of one kind,
// every group one person belongs to, and every account group of one kind.
// Each report computes its rows and hands them, with the text report's other
// lines, to a renderer as it goes. A directory failure stops the report where
// it happens and comes back as the error, after what was already handed on.
#pragma once

#include <expected>
#include <span>
#include <string_view>

#include "ldap/directory.h"
#include "report/renderer.h"
#include "report/skeleton.h"

namespace tessarow::accounts {

// Whether the reports on one person follow groups inside groups
// (ldap/nested_groups.h), and how many of its searches may be in flight.
struct Nesting {
  bool nested = false;
  int lookupWindow = 1;
};

// The text report's entry points, each with a session of its own and the
// exchange the text report has always had.

// One person's groups whose cn begins with `prefix`: header, then one line per
// group that lists the person's DN among its member values.
std::expected<void, ldap::DirectoryError> ReturnPrefUserAccounts(const report::Login& login, std::string_view prefix,
                                                                 std::string_view email, ldap::Notices& notices,
                                                                 report::Renderer& out, const Nesting& nesting = {});

// Every group in the person's memberOf, whatever its name.
std::expected<void, ldap::DirectoryError> ReturnAllUserAccounts(const report::Login& login, std::string_view email,
                                                                ldap::Notices& notices, report::Renderer& out,
                                                                const Nesting& nesting = {});

// Every group whose cn begins with `prefix`.
std::expected<void, ldap::DirectoryError> ReturnAllAccounts(const report::Login& login, std::string_view prefix,
                                                            ldap::Notices& notices, report::Renderer& out);

// The same facts as rows alone, for the data formats: one session for all
// the prefixes, and the fewest requests that give the rows. Rows come in the
// text report's order. The person's reports answer false, with no row, when
// no entry holds the address.

// One person's account groups of each prefix: the person's DN, then per
// prefix one search that the server answers (member=DN).
std::expected<bool, ldap::DirectoryError> PersonAccountRows(const report::Login& login,
                                                            std::span<const std::string_view> prefixes,
                                                            std::string_view email, ldap::Notices& notices,
                                                            report::Renderer& out, const Nesting& nesting = {});

// Every group of one person.
std::expected<bool, ldap::DirectoryError> PersonGroupRows(const report::Login& login, std::string_view email,
                                                          ldap::Notices& notices, report::Renderer& out,
                                                          const Nesting& nesting = {});

// Every account group of each prefix, by name alone (no member values).
std::expected<void, ldap::DirectoryError> AccountRows(const report::Login& login,
                                                      std::span<const std::string_view> prefixes,
                                                      ldap::Notices& notices, report::Renderer& out);

// The workers behind the text reports: each hands on its header and its
// rows and answers whether it found any. The member values of a group, and
// the memberOf values of a person, include every slice of a large list
// (ldap/group_members.h).
std::expected<bool, ldap::DirectoryError> searchPrefUserAccounts(std::string_view email, std::string_view dn,
                                                                 std::string_view prefix, ldap::Session& session,
                                                                 report::Renderer& out);
std::expected<bool, ldap::DirectoryError> searchAllUserAccounts(std::string_view email, std::string_view dn,
                                                                ldap::Session& session, report::Renderer& out);
// Every group the person reaches through memberOf at any depth, each once
// with the groups in between as its via (from the group down to the
// person): with an empty `prefix` all of them, in the order of a walk from
// the person's memberOf values; else those whose cn begins with `prefix`,
// by name. The header as the direct reports have it.
std::expected<bool, ldap::DirectoryError> searchNestedUserAccounts(std::string_view email, std::string_view dn,
                                                                   std::string_view prefix, ldap::Session& session,
                                                                   report::Renderer& out, int lookupWindow);
std::expected<bool, ldap::DirectoryError> searchAllAccounts(std::string_view prefix, bool withMembers,
                                                            ldap::Session& session, report::Renderer& out);

}  // namespace tessarow::accounts
