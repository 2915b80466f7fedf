/*
 * Feeds the member values of the role groups, one group at a time, to the person look-ups.
 * ListNext reads one group's values (every slice) into members_ and queues them for look-up.
 * OpenNextGroup then lists further groups ahead and hands out the values of the next group opened.
 */
#include "ldap/member_lookups.h"

namespace tessarow::ldap {

MemberLookups::MemberLookups(Directory& directory, std::span<const NamedEntry> groups, int window)
    : directory_(directory), groups_(groups), lookups_(directory.LookUpPeople(window)) {
  // At most one RangedValues is kept per group, so this reserve keeps members_ from reallocating
  // as ListNext appends.
  members_.reserve(groups.size());
}

std::expected<void, DirectoryError> MemberLookups::ListNext() {
  const NamedEntry& group = groups_[members_.size()];
  auto values = LdapRangedValues(group.dn, group.attributes, kGroupMember, directory_);
  if (!values) return std::unexpected(std::move(values.error()));
  lookups_->Add(members_.emplace_back(std::move(*values)).values);
  return {};
}

std::expected<std::span<const std::string_view>, DirectoryError> MemberLookups::OpenNextGroup() {
  // Every look-up handed on so far has been read: the one moment a group's
  // slices may be asked for.
  if (members_.size() == opened_) {
    if (auto listed = ListNext(); !listed) return std::unexpected(std::move(listed.error()));
  }
  // Lists ahead only while the next group's member list is complete in its search entry, so
  // queuing it sends no search between the look-ups.
  while (members_.size() < groups_.size() && !SlicesMissing(groups_[members_.size()].attributes, kGroupMember)) {
    if (auto listed = ListNext(); !listed) return std::unexpected(std::move(listed.error()));
  }
  return std::span<const std::string_view>(members_[opened_++].values);
}

}  // namespace tessarow::ldap
