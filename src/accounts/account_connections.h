// The account reports of `accounts`: one person's account groups of one kind,
// every group one person belongs to, and every account group of one kind.
// Each report opens its own directory session and prints every line as soon
// as it is formed. A directory failure stops the report where it happens and
// comes back as the error, after the lines already printed.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ldap/ldap_connections.h"

namespace tessarow::accounts {

// The report entry points. Each `Return...` prints its report (it returns
// only the failure, if any); the session's notices go to `notices`, and
// `options` go to Connect.

// One person's groups whose cn begins with `prefix`: header, then one line per
// group that lists the person's DN among its member values.
std::expected<void, ldap::DirectoryError> ReturnPrefUserAccounts(std::string_view server, std::string_view user,
                                                                 std::string_view password, std::string_view prefix,
                                                                 std::string_view email, ldap::Notices& notices,
                                                                 const ldap::ConnectOptions& options = {});

// Every group in the person's memberOf, whatever its name.
std::expected<void, ldap::DirectoryError> ReturnAllUserAccounts(std::string_view server, std::string_view user,
                                                                std::string_view password, std::string_view email,
                                                                ldap::Notices& notices,
                                                                const ldap::ConnectOptions& options = {});

// Every group whose cn begins with `prefix`.
std::expected<void, ldap::DirectoryError> ReturnAllAccounts(std::string_view server, std::string_view user,
                                                            std::string_view password, std::string_view prefix,
                                                            ldap::Notices& notices,
                                                            const ldap::ConnectOptions& options = {});

// What a worker returns: one text per line printed, in the order printed (the
// group's cn as stored, or the first DN component as stored). The texts view
// the search result and the slices fetched after it, which the list holds, so
// a report of thousands of groups copies none of them.
struct FoundTexts {
  ldap::LdapMap result;
  std::vector<std::string_view> texts;
  std::vector<ldap::LdapMap> slices;

  bool empty() const { return texts.empty(); }
};

// The workers behind the reports: each prints its header and its lines and
// returns what it found; callers only ask whether it is empty. The member
// values of a group, and the memberOf values of a person, include every slice
// of a large list (ldap/group_members.h).
std::expected<FoundTexts, ldap::DirectoryError> searchPrefUserAccounts(std::string_view dn, std::string_view prefix,
                                                                       ldap::Session& session);
std::expected<FoundTexts, ldap::DirectoryError> searchAllUserAccounts(std::string_view dn, ldap::Session& session);
std::expected<FoundTexts, ldap::DirectoryError> searchAllAccounts(std::string_view prefix, ldap::Session& session);

// A group line of the prefix reports: the first "<prefix> " in `cn` becomes
// "Account, Role: "; a cn without it stays as it is.
std::string GroupLine(std::string_view cn, std::string_view prefix);

// The first component of a DN as stored: up to the first comma that is not
// escaped by a backslash (no unescaping, no trimming).
std::string_view FirstDnComponent(std::string_view dn);

// A line of the all-groups report: the first "CN=" of the component becomes
// "Account, Role: "; a component without it stays as it is.
std::string MemberOfLine(std::string_view component);

}  // namespace tessarow::accounts
