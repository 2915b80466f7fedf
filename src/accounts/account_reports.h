// The account reports of `accounts`: one person's account groups of one kind,
// every group one person belongs to, and every account group of one kind.
// Each asks the directory (ldap/directory.h), computes every column of its
// rows (report/rows.h) and hands them, with the points of the text report,
// to a renderer as it goes. A directory failure stops the report where it
// happens and comes back as the error, after what was already handed on.
#pragma once

#include <expected>
#include <span>
#include <string_view>

#include "ldap/directory.h"
#include "report/renderer.h"

namespace tessarow::accounts {

// Whether the reports on one person follow groups inside groups
// (ldap/nested_groups.h), and how many of its searches may be on their way
// at once.
struct Nesting {
  bool nested = false;
  int lookupWindow = 1;
};

// The text report's entry points, each given a directory of its own and
// asking it what the text report has always asked.

// One person's groups whose cn begins with `prefix`: the person's DN by
// address, then one row per group that lists that DN among its member values.
std::expected<void, ldap::DirectoryError> ReturnPrefUserAccounts(ldap::Directory& directory, std::string_view prefix,
                                                                 std::string_view email, report::Renderer& out,
                                                                 const Nesting& nesting = {});

// Every group in the person's memberOf, whatever its name.
std::expected<void, ldap::DirectoryError> ReturnAllUserAccounts(ldap::Directory& directory, std::string_view email,
                                                                report::Renderer& out, const Nesting& nesting = {});

// Every group whose cn begins with `prefix`.
std::expected<void, ldap::DirectoryError> ReturnAllAccounts(ldap::Directory& directory, std::string_view prefix,
                                                            report::Renderer& out);

// The same facts as rows alone, for the data formats: one directory for all
// the prefixes, and the fewest requests that give the rows. Rows come in the
// text report's order. The person's reports answer false, with no row, when
// no entry holds the address.

// One person's account groups of each prefix: the person's DN, then per
// prefix the groups the server finds with that DN among their members.
std::expected<bool, ldap::DirectoryError> PersonAccountRows(ldap::Directory& directory,
                                                            std::span<const std::string_view> prefixes,
                                                            std::string_view email, report::Renderer& out,
                                                            const Nesting& nesting = {});

// Every group of one person.
std::expected<bool, ldap::DirectoryError> PersonGroupRows(ldap::Directory& directory, std::string_view email,
                                                          report::Renderer& out, const Nesting& nesting = {});

// Every account group of each prefix, by name alone (no member values).
std::expected<void, ldap::DirectoryError> AccountRows(ldap::Directory& directory,
                                                      std::span<const std::string_view> prefixes,
                                                      report::Renderer& out);

}  // namespace tessarow::accounts
