// The membership reports of `members`: each role group of one AWS account, or
// of DivvyCloud, with its members' display names and, on request, addresses.
// The report hands its rows, with the text report's headings and empty
// lines, to a renderer as it goes. A directory failure stops the report
// where it happens and comes back as the error, after what was already
// handed on.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "ldap/directory.h"
#include "ldap/name_lookups.h"
#include "report/progress.h"
#include "report/renderer.h"
#include "report/skeleton.h"

namespace tessarow::members {

// The text report with a session of its own: every group whose cn begins
// with `prefix`, a heading, its member lines, and an empty line per group.
// Up to `lookupWindow` member look-ups are in flight at once
// (ldap/name_lookups.h); the report is the same whatever the window.
// `nested`: the members of groups inside the role groups too, through
// searchNestedMembers.
std::expected<void, ldap::DirectoryError> ReturnAllMembers(const report::Login& login, std::string_view prefix,
                                                           ldap::Notices& notices, report::Progress& progress,
                                                           report::Renderer& out,
                                                           int lookupWindow = ldap::kOneLookupAtATime,
                                                           bool nested = false);

// The rows of the groups of each prefix, from one session, for the data
// formats: the members' names and addresses come from one search per 200
// members of a group (ldap::LdapUsersByDn) instead of one per member. A
// member value is matched to its entry by DN without regard to the letter
// case of ASCII letters.
std::expected<void, ldap::DirectoryError> MemberRows(const report::Login& login,
                                                     std::span<const std::string_view> prefixes, ldap::Notices& notices,
                                                     report::Progress& progress, report::Renderer& out,
                                                     bool nested = false,
                                                     int lookupWindow = ldap::kOneLookupAtATime);

// The role groups of `prefix` with every user, contact or other non-group
// entry reached through member values at any depth (ldap/nested_groups.h),
// each once per role with the groups in between as the row's via. A
// member that is a group is not a row of its own. Members come from one
// search per 200 values a level, up to `lookupWindow` of them in flight.
// Answers whether it found any group.
std::expected<bool, ldap::DirectoryError> searchNestedMembers(std::string_view prefix, ldap::Session& session,
                                                              report::Progress& progress, report::Renderer& out,
                                                              int lookupWindow = ldap::kOneLookupAtATime);

// The worker behind the text report: one member look-up per member value,
// after the missing slices of a large group have been fetched
// (ldap/group_members.h).
// Answers whether it found any group.
std::expected<bool, ldap::DirectoryError> searchAllMembers(std::string_view prefix, ldap::Session& session,
                                                           report::Progress& progress, report::Renderer& out,
                                                           int lookupWindow = ldap::kOneLookupAtATime);

// "Last,First" or "Last, First" (one comma) shown as "First Last" with the
// pieces untrimmed; any other name as it stands.
std::string DisplayName(std::string_view name);

// The cn with every occurrence of "<prefix> " removed.
std::string RoleOf(std::string_view cn, std::string_view prefix);

}  // namespace tessarow::members
