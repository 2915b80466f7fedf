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

NestedEntry* NestedGroups::Take(std::string_view dn, const AttributeMap& attributes,
                                std::unordered_set<const NestedEntry*>& asked) {
  auto at = entries_.find(DnKey(dn));
  if (at == entries_.end() || asked.erase(&at->second) == 0) return nullptr;
  NestedEntry& entry = at->second;
  const bool group = direction_ == NestedDirection::kMemberOf || HasClass(attributes, "group");
  if (group) {
    entry.kind = NestedKind::kGroup;
    Values name = FirstOf(attributes, {"cn", "name"});
    entry.name = name.empty() ? entry.dn : std::string(name.front());
  } else if (HasClass(attributes, "user")) {
    entry.kind = NestedKind::kUser;
    Values name = FirstOf(attributes, {"name", "cn"});
    entry.person.assign(name.begin(), name.end());
    Values mail = attributes.Find("mail");
    entry.person.insert(entry.person.end(), mail.begin(), mail.end());
  }
  return &entry;
}

std::expected<void, DirectoryError> NestedGroups::Expand(std::span<const NamedEntry> starts) {
  const bool down = direction_ == NestedDirection::kMembers;
  const RangedAttribute startLinks = down ? kGroupMember : kUserMemberOf;
  const RangedAttribute groupLinks = down ? kGroupMember : kGroupMemberOf;
  std::vector<NestedEntry*> level;
  for (const NamedEntry& start : starts) {
    auto values = LdapRangedValues(start.dn, start.attributes, startLinks, directory_);
    if (!values) return std::unexpected(std::move(values.error()));
    NestedEntry& entry = entries_[DnKey(start.dn)];
    entry.kind = NestedKind::kGroup;  // walked like a group, whatever it is
    entry.dn = std::string(start.dn);
    entry.name = std::string(start.name);
    entry.links.assign(values->values.begin(), values->values.end());
    level.push_back(&entry);
  }
  for (size_t depth = 0; depth < kNestingLimit && !level.empty(); ++depth) {
    // The values of this level's groups not met before, each once.
    std::vector<std::string> unknown;
    std::unordered_set<const NestedEntry*> asked;
    for (NestedEntry* group : level) {
      group->linked.clear();
      for (const std::string& value : group->links) {
        auto [at, added] = entries_.try_emplace(DnKey(value));
        group->linked.push_back(&at->second);
        if (!added) continue;
        at->second.dn = value;
        unknown.push_back(value);
        asked.insert(&at->second);
      }
    }
    auto replies = directory_.NestedLevel(unknown, direction_, window_);
    if (!replies) return std::unexpected(std::move(replies.error()));
    // Every answer taken first, then the groups among them completed. Only
    // what this level asked for is taken, and once: OpenLDAP also answers a
    // DN with every group that holds it in `member` (a subtype of
    // distinguishedName there), so a team came back once for each search
    // that asked for one of its members, and taking it again each time put
    // it into the next level as often, its 200 values keyed again every
    // time. `members -a 999999999999 -e --nested` over bench/run's teams took
    // 887 M instructions so, 438 M taking each entry once (callgrind); the
    // flat report of the same people takes 353 M.
    std::vector<std::pair<NestedEntry*, Entry>> read;
    for (const LdapMap& reply : *replies) {
      for (Entry entry : reply) {
        if (NestedEntry* taken = Take(entry.dn, entry.attributes, asked)) read.emplace_back(taken, entry);
      }
    }
    std::vector<NestedEntry*> found;
    for (const auto& [taken, entry] : read) {
      if (taken->kind != NestedKind::kGroup) continue;
      found.push_back(taken);
      // The groups of the next level, with every slice of a long list; the
      // last level's are not expanded, so their first slice is enough.
      if (depth + 1 < kNestingLimit) {
        auto values = LdapRangedValues(entry.dn, entry.attributes, groupLinks, directory_);
        if (!values) return std::unexpected(std::move(values.error()));
        taken->links.assign(values->values.begin(), values->values.end());
      } else {
        Values values = entry.attributes.Find(groupLinks.name);
        taken->links.assign(values.begin(), values.end());
      }
    }
    level = std::move(found);
  }
  return {};
}

std::vector<Reached> NestedGroups::ReachedFrom(std::string_view startDn) const {
  auto startAt = entries_.find(DnKey(startDn));
  if (startAt == entries_.end()) return {};
  const NestedEntry* start = &startAt->second;
  struct Best {
    size_t depth = 0;
    std::vector<std::string_view> via;
    const NestedEntry* parent = nullptr;  // the group on the chosen chain
  };
  std::unordered_map<const NestedEntry*, Best> best;
  best[start] = Best{};

  // Breadth first: every entry gets its depth from the first level that
  // meets it, and of the chains of that length the least in name order.
  std::vector<const NestedEntry*> level = {start};
  for (size_t depth = 0; !level.empty(); ++depth) {
    std::vector<const NestedEntry*> next;
    for (const NestedEntry* group : level) {
      if (group->kind != NestedKind::kGroup) continue;
      if (depth == kNestingLimit) {
        if (!group->links.empty()) directory_.notices().NestingTooDeep(group->name);
        continue;
      }
      std::vector<std::string_view> via;
      if (depth > 0) {
        via = best.at(group).via;
        via.push_back(group->name);
      }
      for (const NestedEntry* target : group->linked) {
        auto [at, added] = best.try_emplace(target);
        if (added) {
          at->second = Best{.depth = depth + 1, .via = via, .parent = group};
          next.push_back(target);
        } else if (at->second.depth == depth + 1 && via < at->second.via) {
          at->second.via = via;
          at->second.parent = group;
        }
      }
    }
    level = std::move(next);
  }

  std::vector<Reached> reached;
  std::unordered_set<const NestedEntry*> listed;
  auto walk = [&](auto& self, const NestedEntry* group, size_t depth) -> void {
    if (depth == kNestingLimit) return;
    for (size_t i = 0; i < group->linked.size(); ++i) {
      const NestedEntry* target = group->linked[i];
      const Best& chosen = best.at(target);
      if (chosen.parent != group || chosen.depth != depth + 1 || !listed.insert(target).second) continue;
      reached.push_back(Reached{.entry = target, .value = group->links[i], .via = chosen.via});
      if (target->kind == NestedKind::kGroup) self(self, target, depth + 1);
    }
  };
  walk(walk, start, 0);
  return reached;
}

}  // namespace tessarow::ldap
