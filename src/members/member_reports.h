// The membership reports of `members`: each role group of one AWS account, or
// of DivvyCloud, with its members' display names and addresses. Each asks
// the directory (ldap/directory.h), computes every column of its rows
// (report/rows.h) and hands them, with the points of the text report, to a
// renderer as it goes. A directory failure stops the report where it
// happens and comes back as the error, after what was already handed on.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "ldap/directory.h"
#include "report/progress.h"
#include "report/renderer.h"

namespace tessarow::members {

// The window of one look-up at a time: the exchange the text report has
// always had.
inline constexpr int kOneLookupAtATime = 1;

// The text report: every group whose cn begins with `prefix`, its members
// each looked up as its row is formed, up to `lookupWindow` look-ups on
// their way at once (ldap/member_lookups.h); the report is the same
// whatever the window. `nested`: the members of groups inside the role
// groups too (ldap/nested_groups.h), each once per role with the groups in
// between as the row's via; a member that is a group is no row of its own.
std::expected<void, ldap::DirectoryError> ReturnAllMembers(ldap::Directory& directory, std::string_view prefix,
                                                           report::Progress& progress, report::Renderer& out,
                                                           int lookupWindow = kOneLookupAtATime, bool nested = false);

// The rows of the groups of each prefix, from one directory, for the data
// formats: the members' names and addresses are read in bulk per group
// (Directory::PeopleByDn) instead of one look-up per member. A member value
// is matched to its entry by DN without regard to the letter case of ASCII
// letters.
std::expected<void, ldap::DirectoryError> MemberRows(ldap::Directory& directory,
                                                     std::span<const std::string_view> prefixes,
                                                     report::Progress& progress, report::Renderer& out,
                                                     bool nested = false, int lookupWindow = kOneLookupAtATime);

// "Last,First" or "Last, First" (one comma) shown as "First Last" with the
// pieces untrimmed; any other name as it stands.
std::string DisplayName(std::string_view name);

}  // namespace tessarow::members
