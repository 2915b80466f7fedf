// The membership reports of `members`: each role group of one AWS account, or
// of DivvyCloud, with its members' display names and, on request, addresses.
// The report opens its own directory session and prints every line as soon as
// it is formed. A directory failure stops the report where it happens and
// comes back as the error, after the lines already printed.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ldap/ldap_connections.h"
#include "ldap/name_lookups.h"

namespace tessarow::members {

// One group of the report, in the order the groups were printed.
struct LdapGroup {
  std::string role;                      // first cn without "<prefix> "; the heading is role + ": "
  std::vector<std::string> groupMember;  // per member value: the name its look-up returned
};

// The report entry point: it prints the report (it returns only the failure,
// if any), every group whose cn begins with `prefix`: a heading, its member
// lines, and an empty line per group. The session's notices go to `notices`.
// Up to `lookupWindow` member look-ups are in flight at once
// (ldap/name_lookups.h); the report is the same whatever the window.
// `options` go to Connect.
std::expected<void, ldap::DirectoryError> ReturnAllMembers(std::string_view server, std::string_view user,
                                                           std::string_view password, std::string_view prefix,
                                                           bool showEmail, ldap::Notices& notices,
                                                           int lookupWindow = ldap::kOneLookupAtATime,
                                                           const ldap::ConnectOptions& options = {});

// The worker behind ReturnAllMembers: one member look-up per member value,
// after the missing slices of a large group have been fetched
// (ldap/group_members.h).
std::expected<std::vector<LdapGroup>, ldap::DirectoryError> searchAllMembers(
    std::string_view prefix, ldap::Session& session, bool showEmail, int lookupWindow = ldap::kOneLookupAtATime);

// Prints one member line: the display name, then ": " and `email` unless it
// is empty.
void printName(std::string_view name, std::string_view email);

// "Last,First" or "Last, First" (one comma) shown as "First Last" with the
// pieces untrimmed; any other name as it stands.
std::string DisplayName(std::string_view name);

// The cn with every occurrence of "<prefix> " removed.
std::string RoleOf(std::string_view cn, std::string_view prefix);

}  // namespace tessarow::members
