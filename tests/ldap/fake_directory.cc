/*
 * Answers each Directory query by scanning `entries_` in the order written, which the constructor
 * fills once from the text. Every query first goes through Ask, which records its line and may
 * return a planted failure before any entry is looked at. Matching entries are shaped into answers
 * by AddAnswer, and slicing is done there: with a `sliceSize`, a long attribute arrives as its
 * first range, and each later Slice asks for "name;range=<low>-*" to get the next one. DNs are
 * compared through DnKey throughout, so any written form of one DN finds the same entry.
 */
#include "ldap/fake_directory.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/ascii_case.h"
#include "ldap/dn_text.h"

namespace ldap_testing {

using tessarow::base::EqualsIgnoringAsciiCase;
using tessarow::base::StartsWithIgnoringAsciiCase;
using tessarow::ldap::DnKey;
using tessarow::ldap::LdapMap;

struct FakeDirectory::StoredEntry {
  std::string dn;
  // A vector rather than a map, so answers list attributes in the order the text gave them, with
  // the added name and distinguishedName last.
  std::vector<std::pair<std::string, std::vector<std::string>>> attributes;  // names in the order written

  // Returns the first attribute whose name matches in any letter case, or nullptr when there is
  // none.
  const std::vector<std::string>* Values(std::string_view name) const {
    for (const auto& [stored, values] : attributes) {
      if (EqualsIgnoringAsciiCase(stored, name)) return &values;
    }
    return nullptr;
  }

  bool HasClass(std::string_view objectClass) const {
    const std::vector<std::string>* classes = Values("objectClass");
    if (classes == nullptr) return false;
    for (const std::string& value : *classes) {
      if (EqualsIgnoringAsciiCase(value, objectClass)) return true;
    }
    return false;
  }

  // Both sides go through DnKey, so "cn=doe\2C jane" finds an entry written "CN=Doe\, Jane".
  bool HasDn(std::string_view other) const { return DnKey(dn) == DnKey(other); }
};

namespace {

using StoredEntry = FakeDirectory::StoredEntry;

// The attributes of one answer, built before they go into the map.
struct Answer {
  std::vector<std::string> names;
  // These are views into the stored entry's strings, so the entry must outlive the views built
  // from them below.
  std::vector<std::vector<std::string_view>> values;

  void Add(std::string name, std::span<const std::string> all, size_t from, size_t count) {
    names.push_back(std::move(name));
    values.emplace_back(all.begin() + from, all.begin() + from + count);
  }
};

// Adds `entry` to `map` as a server answers a request for `wanted`: each
// wanted name ("member", or a slice "member;range=2-*") gives the stored
// attributes it names, in the order they were written; with a `sliceSize`,
// a long list comes as its first slice.
void AddAnswer(LdapMap& map, const StoredEntry& entry, std::span<const std::string> wanted, size_t sliceSize) {
  Answer answer;
  // The outer loop runs over stored attributes, so the answer follows the order written, not the
  // order of `wanted`; a stored attribute matched by two wanted names is added twice.
  for (const auto& [stored, values] : entry.attributes) {
    for (std::string_view name : wanted) {
      const size_t range = name.find(";range=");
      if (range != std::string_view::npos) {
        if (!EqualsIgnoringAsciiCase(stored, name.substr(0, range))) continue;
        // The offset 7 is the length of ";range=", and stoul stops at the '-', so
        // "member;range=2-*" gives low 2.
        const size_t low = std::stoul(std::string(name.substr(range + 7)));
        if (low >= values.size()) continue;
        // With 5 values, sliceSize 2 and low 2, count is min(2, 3) = 2; since 2 + 2 != 5 the name
        // becomes "member;range=2-3", while low 4 gives count 1 and "member;range=4-*".
        const size_t count = sliceSize == 0 ? values.size() - low : std::min(sliceSize, values.size() - low);
        const bool last = low + count == values.size();
        answer.Add(stored + ";range=" + std::to_string(low) + "-" + (last ? "*" : std::to_string(low + count - 1)),
                   values, low, count);
      } else if (EqualsIgnoringAsciiCase(stored, name)) {
        // With sliceSize 2, a plain "member" holding 3 values comes back as "member;range=0-1"
        // with the first two values only.
        if (sliceSize != 0 && values.size() > sliceSize) {
          answer.Add(stored + ";range=0-" + std::to_string(sliceSize - 1), values, 0, sliceSize);
        } else {
          answer.Add(stored, values, 0, values.size());
        }
      } else if (StartsWithIgnoringAsciiCase(stored, std::string(name) + ";")) {
        // A stored name such as "member;range=0-1" is passed on as written, so a test can script a
        // slice exactly.
        answer.Add(stored, values, 0, values.size());
      }
    }
  }
  std::vector<tessarow::ldapclient::AttributeView> views;
  for (size_t i = 0; i < answer.names.size(); ++i) views.push_back({answer.names[i], answer.values[i]});
  // The entry is added even when no attribute matched; a Slice past the end of its values still
  // returns the entry, with no attributes.
  map.Add(tessarow::ldapclient::EntryView{entry.dn, views});
}

std::vector<std::string> Names(std::initializer_list<std::string> names) { return names; }

class FakeLookups final : public tessarow::ldap::PersonLookups {
 public:
  explicit FakeLookups(FakeDirectory& directory) : directory_(directory) {}

  // Only the views are kept, so the DNs' text must outlive the lookups.
  void Add(std::span<const std::string_view> dns) override { dns_.insert(dns_.end(), dns.begin(), dns.end()); }

  std::expected<tessarow::ldap::PersonValues, DirectoryError> Next() override {
    std::string_view dn = dns_[next_++];
    // Each DN is a separate recorded query, so Fail("LookUpPerson <dn>") fails just that one
    // lookup.
    if (auto failure = directory_.Ask("LookUpPerson " + std::string(dn))) return std::unexpected(*failure);
    return directory_.PersonValuesOf(dn);
  }

 private:
  FakeDirectory& directory_;
  std::vector<std::string_view> dns_;
  size_t next_ = 0;
};

}  // namespace

FakeDirectory::FakeDirectory(std::string_view text, size_t sliceSize) : sliceSize_(sliceSize) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no newline is taken whole, and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t colon = line.find(": ");
    // Lines without ": " are skipped; everything after the first ": " is the value, trailing
    // spaces included.
    if (colon == std::string_view::npos) continue;  // an empty line between entries
    const std::string name(line.substr(0, colon));
    const std::string value(line.substr(colon + 2));
    if (name == "dn") {
      entries_.push_back(StoredEntry{value, {}});
      continue;
    }
    // Relies on a "dn:" line coming before any attribute line.
    auto& attributes = entries_.back().attributes;
    // Names are compared case-sensitively here, so repeated lines of one name gather their values
    // in order, while "member" and "Member" stay separate, and Values finds the first of them.
    auto at = std::find_if(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == name; });
    if (at == attributes.end()) at = attributes.insert(attributes.end(), {name, {}});
    at->second.push_back(value);
  }
  for (StoredEntry& entry : entries_) {
    // For "CN=Big,OU=Groups" the type is "CN", so name becomes "Big".
    const std::string_view type = std::string_view(entry.dn).substr(0, entry.dn.find('='));
    std::optional<std::string> rdn = tessarow::ldap::FirstComponentValue(entry.dn, type);
    if (entry.Values("name") == nullptr && rdn) entry.attributes.push_back({"name", {*rdn}});
    if (entry.Values("distinguishedName") == nullptr) entry.attributes.push_back({"distinguishedName", {entry.dn}});
  }
}

FakeDirectory::~FakeDirectory() = default;

void FakeDirectory::Fail(std::string_view query, DirectoryError error) {
  failures_.emplace_back(std::string(query), std::move(error));
}

std::optional<DirectoryError> FakeDirectory::Ask(std::string query) {
  // The query is recorded before any failure is chosen, so failed queries also appear in asked().
  asked_.push_back(std::move(query));
  // Failures are tried in the order they were told; the first whose text begins the query fires
  // once and is removed, so a second Fail with the same text applies to the next matching query.
  for (auto at = failures_.begin(); at != failures_.end(); ++at) {
    if (!asked_.back().starts_with(at->first)) continue;
    DirectoryError error = std::move(at->second);
    failures_.erase(at);
    return error;
  }
  return std::nullopt;
}

const FakeDirectory::StoredEntry* FakeDirectory::UserByDn(std::string_view dn) const {
  for (const StoredEntry& entry : entries_) {
    if (entry.HasClass("user") && entry.HasDn(dn)) return &entry;
  }
  return nullptr;
}

tessarow::ldap::PersonValues FakeDirectory::PersonValuesOf(std::string_view dn) const {
  tessarow::ldap::PersonValues values;
  const StoredEntry* user = UserByDn(dn);
  if (user == nullptr) return values;
  for (const auto& [name, stored] : user->attributes) {
    // Gives values in stored order; when name was added by the constructor, mail values come
    // before it.
    if (EqualsIgnoringAsciiCase(name, "name") || EqualsIgnoringAsciiCase(name, "mail"))
      values.insert(values.end(), stored.begin(), stored.end());
  }
  return values;
}

std::expected<std::string, DirectoryError> FakeDirectory::PersonByAddress(std::string_view address) {
  if (auto failure = Ask("PersonByAddress " + std::string(address))) return std::unexpected(*failure);
  for (const StoredEntry& entry : entries_) {
    const std::vector<std::string>* mail = entry.Values("mail");
    if (mail == nullptr) continue;
    for (const std::string& value : *mail) {
      // Entries of any class are searched, in text order. distinguishedName is always present
      // because the constructor adds it when it is missing.
      if (EqualsIgnoringAsciiCase(value, address)) return entry.Values("distinguishedName")->front();
    }
  }
  // An empty string, not an error, is the answer when no mail matches.
  return std::string();
}

std::expected<LdapMap, DirectoryError> FakeDirectory::GroupsByPrefix(std::string_view prefix, bool withMembers) {
  if (auto failure = Ask("GroupsByPrefix " + std::string(prefix) + (withMembers ? " +member" : "")))
    return std::unexpected(*failure);
  LdapMap map;
  const std::vector<std::string> wanted = withMembers ? Names({"cn", "member"}) : Names({"cn"});
  for (const StoredEntry& entry : entries_) {
    const std::vector<std::string>* cn = entry.Values("cn");
    if (!entry.HasClass("group") || cn == nullptr) continue;
    if (std::ranges::any_of(*cn, [&](const std::string& v) { return StartsWithIgnoringAsciiCase(v, prefix); }))
      AddAnswer(map, entry, wanted, sliceSize_);
  }
  return map;
}

std::expected<LdapMap, DirectoryError> FakeDirectory::GroupsOfMember(std::string_view prefix, std::string_view dn) {
  if (auto failure = Ask("GroupsOfMember " + std::string(prefix) + " | " + std::string(dn)))
    return std::unexpected(*failure);
  LdapMap map;
  for (const StoredEntry& entry : entries_) {
    const std::vector<std::string>* cn = entry.Values("cn");
    const std::vector<std::string>* member = entry.Values("member");
    if (!entry.HasClass("group") || cn == nullptr || member == nullptr) continue;
    // Both the cn prefix and the membership must hold; only cn goes back, without member.
    if (std::ranges::any_of(*cn, [&](const std::string& v) { return StartsWithIgnoringAsciiCase(v, prefix); }) &&
        std::ranges::any_of(*member, [&](const std::string& v) { return DnKey(v) == DnKey(dn); }))
      AddAnswer(map, entry, Names({"cn"}), sliceSize_);
  }
  return map;
}

std::expected<LdapMap, DirectoryError> FakeDirectory::PersonWithGroups(std::string_view dn) {
  if (auto failure = Ask("PersonWithGroups " + std::string(dn))) return std::unexpected(*failure);
  LdapMap map;
  if (const StoredEntry* user = UserByDn(dn)) AddAnswer(map, *user, Names({"cn", "memberOf"}), sliceSize_);
  return map;
}

std::expected<LdapMap, DirectoryError> FakeDirectory::Slice(std::string_view dn,
                                                            tessarow::ldap::RangedAttribute attribute, uint64_t low) {
  if (auto failure = Ask("Slice " + std::string(dn) + " " + std::string(attribute.name) + " " + std::to_string(low)))
    return std::unexpected(*failure);
  LdapMap map;
  for (const StoredEntry& entry : entries_) {
    if (entry.HasClass(attribute.objectClass) && entry.HasDn(dn))
      AddAnswer(map, entry, Names({std::string(attribute.name) + ";range=" + std::to_string(low) + "-*"}), sliceSize_);
  }
  return map;
}

std::unique_ptr<tessarow::ldap::PersonLookups> FakeDirectory::LookUpPeople(int /*window*/) {
  return std::make_unique<FakeLookups>(*this);
}

std::expected<tessarow::ldap::PeopleByKey, DirectoryError> FakeDirectory::PeopleByDn(
    std::span<const std::string_view> dns) {
  // The whole batch is one recorded query, known by its count only.
  if (auto failure = Ask("PeopleByDn " + std::to_string(dns.size()))) return std::unexpected(*failure);
  tessarow::ldap::PeopleByKey people;
  for (std::string_view dn : dns) {
    // DNs with no user, or with neither name nor mail, are left out; two writings of one DN share
    // a key, so the later one overwrites the earlier.
    if (tessarow::ldap::PersonValues values = PersonValuesOf(dn); !values.empty()) people[DnKey(dn)] = values;
  }
  return people;
}

std::expected<std::vector<LdapMap>, DirectoryError> FakeDirectory::NestedLevel(
    std::span<const std::string> dns, tessarow::ldap::NestedDirection direction, int /*window*/) {
  if (auto failure = Ask("NestedLevel " + std::to_string(dns.size()))) return std::unexpected(*failure);
  // Downward, groups and users are fetched with what a member listing needs; upward, only groups
  // with cn and memberOf.
  const bool down = direction == tessarow::ldap::NestedDirection::kMembers;
  std::unordered_set<std::string> keys;
  for (const std::string& dn : dns) keys.insert(DnKey(dn));
  // Every match goes into a single map whatever the window, and entries come in text order rather
  // than in the order of `dns`, with duplicate DNs collapsed by `keys`.
  std::vector<LdapMap> answers(1);
  const std::vector<std::string> wanted =
      down ? Names({"objectClass", "name", "mail", "member"}) : Names({"cn", "memberOf"});
  for (const StoredEntry& entry : entries_) {
    const bool wantedClass = entry.HasClass("group") || (down && entry.HasClass("user"));
    if (wantedClass && keys.contains(DnKey(entry.dn))) AddAnswer(answers[0], entry, wanted, sliceSize_);
  }
  return answers;
}

}  // namespace ldap_testing
