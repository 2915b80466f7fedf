#include "ldap/nested_groups.h"

#include <algorithm>
#include <unordered_set>

#include "base/ascii_case.h"
#include "ldap/dn_text.h"
#include "ldap/group_members.h"

namespace tessarow::ldap {
namespace {

bool HasClass(const AttributeMap& attributes, std::string_view objectClass) {
  for (Attribute attribute : attributes) {
    if (!base::EqualsIgnoringAsciiCase(attribute.name, "objectClass")) continue;
    for (std::string_view value : attribute.values) {
      if (base::EqualsIgnoringAsciiCase(value, objectClass)) return true;
    }
  }
  return false;
}

// The values of the first of `names` the entry holds. A server answers a
// request for `name` with that attribute itself, or with its subtype cn.
Values FirstOf(const AttributeMap& attributes, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (Values values = attributes.Find(name); !values.empty()) return values;
  }
  return {};
}

}  // namespace

NestedGroups::NestedGroups(NestedDirection direction, Directory& directory, int window)
    : direction_(direction), directory_(directory), window_(window) {}

void NestedGroups::AddStart(std::string_view dn, std::string_view name, std::span<const std::string_view> links) {
  std::string key = DnKey(dn);
  NestedEntry& entry = entries_[key];
  entry.kind = NestedKind::kGroup;  // walked like a group, whatever it is
  entry.dn = std::string(dn);
  entry.name = std::string(name);
  entry.links.assign(links.begin(), links.end());
  starts_.push_back(std::move(key));
}

void NestedGroups::Take(std::string_view dn, const AttributeMap& attributes, std::vector<std::string>& found) {
  auto at = entries_.find(DnKey(dn));
  if (at == entries_.end()) return;  // not asked for
  NestedEntry& entry = at->second;
  const bool group = direction_ == NestedDirection::kMemberOf || HasClass(attributes, "group");
  if (group) {
    entry.kind = NestedKind::kGroup;
    Values name = FirstOf(attributes, {"cn", "name"});
    entry.name = name.empty() ? entry.dn : std::string(name.front());
    found.push_back(at->first);
  } else if (HasClass(attributes, "user")) {
    entry.kind = NestedKind::kUser;
    Values name = FirstOf(attributes, {"name", "cn"});
    entry.person.assign(name.begin(), name.end());
    Values mail = attributes.Find("mail");
    entry.person.insert(entry.person.end(), mail.begin(), mail.end());
  }
}

std::expected<void, DirectoryError> NestedGroups::TakeSlices(const std::string& key, std::string_view dn,
                                                             const AttributeMap& attributes) {
  const RangedAttribute attribute = direction_ == NestedDirection::kMembers ? kGroupMember : kGroupMemberOf;
  auto values = LdapRangedValues(dn, attributes, attribute, directory_);
  if (!values) return std::unexpected(std::move(values.error()));
  NestedEntry& entry = entries_.at(key);
  entry.links.assign(values->values.begin(), values->values.end());
  return {};
}

std::expected<void, DirectoryError> NestedGroups::Expand(std::span<const NamedEntry> starts) {
  const RangedAttribute startLinks = direction_ == NestedDirection::kMembers ? kGroupMember : kUserMemberOf;
  for (const NamedEntry& start : starts) {
    auto values = LdapRangedValues(start.dn, start.attributes, startLinks, directory_);
    if (!values) return std::unexpected(std::move(values.error()));
    AddStart(start.dn, start.name, values->values);
  }

  std::vector<std::string> level = std::move(starts_);
  starts_.clear();
  for (size_t depth = 0; depth < kNestingLimit && !level.empty(); ++depth) {
    // The values of this level's groups not met before, each once.
    std::vector<std::string> unknown;
    for (const std::string& key : level) {
      for (const std::string& value : entries_.at(key).links) {
        std::string valueKey = DnKey(value);
        if (entries_.contains(valueKey)) continue;
        entries_[valueKey].dn = value;
        unknown.push_back(value);
      }
    }
    auto replies = directory_.NestedLevel(unknown, direction_, window_);
    if (!replies) return std::unexpected(std::move(replies.error()));
    std::vector<std::string> found;
    for (const LdapMap& reply : *replies) {
      for (Entry entry : reply) Take(entry.dn, entry.attributes, found);
    }
    // The groups of the next level, with every slice of a long list; the
    // last level's are not expanded, so their first slice is enough.
    for (const LdapMap& reply : *replies) {
      for (Entry entry : reply) {
        auto at = entries_.find(DnKey(entry.dn));
        if (at == entries_.end() || at->second.kind != NestedKind::kGroup) continue;
        if (depth + 1 < kNestingLimit) {
          if (auto sliced = TakeSlices(at->first, entry.dn, entry.attributes); !sliced)
            return std::unexpected(std::move(sliced.error()));
        } else {
          Values values = entry.attributes.Find(direction_ == NestedDirection::kMembers ? "member" : "memberOf");
          at->second.links.assign(values.begin(), values.end());
        }
      }
    }
    level = std::move(found);
  }
  return {};
}
std::vector<Reached> NestedGroups::ReachedFrom(std::string_view startDn) const {
  struct Best {
    size_t depth = 0;
    std::vector<std::string_view> via;
    std::string_view parent;  // key of the group on the chosen chain
  };
  std::unordered_map<std::string, Best> best;
  const std::string startKey = DnKey(startDn);
  if (!entries_.contains(startKey)) return {};
  best[startKey] = Best{};

  // Breadth first: every entry gets its depth from the first level that
  // meets it, and of the chains of that length the least in name order.
  std::vector<std::string_view> level = {entries_.find(startKey)->first};
  for (size_t depth = 0; !level.empty(); ++depth) {
    std::vector<std::string_view> next;
    for (std::string_view key : level) {
      const NestedEntry& group = entries_.at(std::string(key));
      if (group.kind != NestedKind::kGroup) continue;
      if (depth == kNestingLimit) {
        if (!group.links.empty()) directory_.notices().NestingTooDeep(group.name);
        continue;
      }
      std::vector<std::string_view> via;
      if (depth > 0) {
        via = best.at(std::string(key)).via;
        via.push_back(group.name);
      }
      for (const std::string& value : group.links) {
        std::string valueKey = DnKey(value);
        auto [at, added] = best.try_emplace(valueKey, Best{.depth = depth + 1, .via = via, .parent = key});
        if (added) {
          next.push_back(entries_.find(valueKey)->first);
        } else if (at->second.depth == depth + 1 && via < at->second.via) {
          at->second.via = via;
          at->second.parent = key;
        }
      }
    }
    level = std::move(next);
  }

  std::vector<Reached> reached;
  std::unordered_set<std::string_view> listed;
  auto walk = [&](auto& self, std::string_view key, size_t depth) -> void {
    if (depth == kNestingLimit) return;
    const NestedEntry& group = entries_.at(std::string(key));
    for (const std::string& value : group.links) {
      auto entry = entries_.find(DnKey(value));
      if (entry == entries_.end()) continue;
      const Best& chosen = best.at(entry->first);
      if (chosen.parent != key || chosen.depth != depth + 1 || !listed.insert(entry->first).second) continue;
      reached.push_back(Reached{.entry = &entry->second, .value = value, .via = chosen.via});
      if (entry->second.kind == NestedKind::kGroup) self(self, entry->first, depth + 1);
    }
  };
  walk(walk, entries_.find(startKey)->first, 0);
  return reached;
}

}  // namespace tessarow::ldap
