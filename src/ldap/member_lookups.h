// The exchange of the text membership report: the role groups in order,
// each group's member values (every slice) when the group's turn comes, and
// one person look-up per member value as its line is formed, up to a window
// of look-ups on their way at once (ldap/search_window.h). The look-ups of
// the groups that follow go out while this group's are answered, as long as
// their members need no search of their own, so the requests stay those of
// one at a time, in the same order. (Refilling the window at every group
// cost about 2 round trips a group.)
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "ldap/directory.h"
#include "ldap/group_members.h"
#include "ldap/ldap_map.h"

namespace tessarow::ldap {

class MemberLookups {
 public:
  // `groups` (entries of a search that asked for member) and `directory`
  // must outlive the object.
  MemberLookups(Directory& directory, std::span<const NamedEntry> groups, int window);

  // The member values of the next group, every slice: each is to be read
  // through Next() before the group after it is opened.
  std::expected<std::span<const std::string_view>, DirectoryError> OpenNextGroup();

  // The person behind the next member value of the groups opened.
  std::expected<PersonValues, DirectoryError> Next() { return lookups_->Next(); }

 private:
  // Reads the member values of the next group not listed yet and hands them
  // to the look-ups.
  std::expected<void, DirectoryError> ListNext();

  Directory& directory_;
  std::span<const NamedEntry> groups_;
  std::unique_ptr<PersonLookups> lookups_;
  std::vector<RangedValues> members_;  // per group listed
  size_t opened_ = 0;                  // groups opened
};

}  // namespace tessarow::ldap
