#include "ldap/ldap_map.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace tessarow::ldap {

// A record, one per DN: the DN, the number of attributes, then each
// attribute: its name, its number of values, the size of its values' bytes
// (so a look-up can step over it), then each value. Every text is preceded by
// its length; lengths and counts are base-128 numbers, low bits first.

namespace {

// Small enough that a short result wastes little, large enough that a big
// one needs few allocations. Larger records get a block of their own.
constexpr size_t kBlockSize = 64 * 1024;

using ldapclient::AttributeView;

size_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

size_t NumberSize(size_t n) {
  size_t size = 1;
  for (; n >= 0x80; n >>= 7) ++size;
  return size;
}

char* PutNumber(char* to, size_t n) {
  for (; n >= 0x80; n >>= 7) *to++ = static_cast<char>((n & 0x7F) | 0x80);
  *to++ = static_cast<char>(n);
  return to;
}

char* PutText(char* to, std::string_view text) {
  to = PutNumber(to, text.size());
  if (!text.empty()) std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

size_t GetNumber(const char*& from) {
  size_t n = 0;
  for (int shift = 0;; shift += 7) {
    auto octet = static_cast<unsigned char>(*from++);
    n |= static_cast<size_t>(octet & 0x7F) << shift;
    if (octet < 0x80) return n;
  }
}

std::string_view GetText(const char*& from) {
  size_t size = GetNumber(from);
  std::string_view text(from, size);
  from += size;
  return text;
}

size_t ValuesSize(std::span<const std::string_view> values) {
  size_t size = 0;
  for (std::string_view value : values) size += NumberSize(value.size()) + value.size();
  return size;
}

// Encodes a record of `dn` and the attributes that have values.
const char* PutRecord(Arena& arena, std::string_view dn, std::span<const AttributeView> attributes) {
  size_t count = 0;
  size_t size = NumberSize(dn.size()) + dn.size();
  for (const AttributeView& attribute : attributes) {
    if (attribute.values.empty()) continue;
    ++count;
    size_t values = ValuesSize(attribute.values);
    size += NumberSize(attribute.name.size()) + attribute.name.size() + NumberSize(attribute.values.size()) +
            NumberSize(values) + values;
  }
  size += NumberSize(count);

  char* record = arena.Allocate(size);
  char* to = PutText(record, dn);
  to = PutNumber(to, count);
  for (const AttributeView& attribute : attributes) {
    if (attribute.values.empty()) continue;
    to = PutText(to, attribute.name);
    to = PutNumber(to, attribute.values.size());
    to = PutNumber(to, ValuesSize(attribute.values));
    for (std::string_view value : attribute.values) to = PutText(to, value);
  }
  return record;
}

Entry ReadRecord(const char* record) {
  std::string_view dn = GetText(record);
  size_t count = GetNumber(record);
  return Entry{dn, AttributeMap(record, count)};
}

// Whether no two attributes with values share a name (the usual case, which
// needs no merging).
bool NamesDistinct(std::span<const AttributeView> attributes) {
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].values.empty()) continue;
    for (size_t j = 0; j < i; ++j) {
      if (!attributes[j].values.empty() && attributes[i].name == attributes[j].name) return false;
    }
  }
  return true;
}

}  // namespace

std::string_view Values::iterator::operator*() const {
  const char* at = at_;
  return GetText(at);
}

Values::iterator& Values::iterator::operator++() {
  GetText(at_);
  --left_;
  return *this;
}

Attribute AttributeMap::iterator::operator*() const {
  const char* at = at_;
  std::string_view name = GetText(at);
  size_t count = GetNumber(at);
  GetNumber(at);  // the size of the values
  return Attribute{name, Values(at, count)};
}

AttributeMap::iterator& AttributeMap::iterator::operator++() {
  GetText(at_);    // the name
  GetNumber(at_);  // the number of values
  size_t size = GetNumber(at_);
  at_ += size;
  --left_;
  return *this;
}

Values AttributeMap::Find(std::string_view name) const {
  for (Attribute attribute : *this) {
    if (attribute.name == name) return attribute.values;
  }
  return {};
}

char* Arena::Allocate(size_t size) {
  if (size <= left_) {
    char* at = next_;
    next_ += size;
    left_ -= size;
    return at;
  }
  if (size > kBlockSize / 4) {
    // A block of its own, so the current block's free space is kept.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    return blocks_.back().get();
  }
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
  next_ = blocks_.back().get() + size;
  left_ = kBlockSize - size;
  return blocks_.back().get();
}

Entry LdapMap::iterator::operator*() const { return ReadRecord(*at_); }

size_t LdapMap::SlotOf(std::string_view dn) const {
  size_t mask = index_.size() - 1;
  for (size_t i = Hash(dn) & mask;; i = (i + 1) & mask) {
    uint32_t number = index_[i];
    if (number == 0 || ReadRecord(records_[number - 1]).dn == dn) return i;
  }
}

void LdapMap::GrowIndex() {
  index_.assign(index_.empty() ? 64 : index_.size() * 2, 0);
  size_t mask = index_.size() - 1;
  for (size_t number = 1; number <= records_.size(); ++number) {
    size_t i = Hash(ReadRecord(records_[number - 1]).dn) & mask;
    while (index_[i] != 0) i = (i + 1) & mask;
    index_[i] = static_cast<uint32_t>(number);
  }
}

std::optional<AttributeMap> LdapMap::Find(std::string_view dn) const {
  uint32_t number = index_.empty() ? 0 : index_[SlotOf(dn)];
  if (number == 0) return std::nullopt;
  return ReadRecord(records_[number - 1]).attributes;
}

void LdapMap::Add(const ldapclient::EntryView& entry) {
  bool hasValues = false;
  for (const AttributeView& attribute : entry.attributes) hasValues |= !attribute.values.empty();
  if (!hasValues) return;
  // Kept at most half full, so probes stay short.
  if ((records_.size() + 1) * 2 > index_.size()) GrowIndex();
  uint32_t& number = index_[SlotOf(entry.dn)];
  if (number == 0 && NamesDistinct(entry.attributes)) {
    records_.push_back(PutRecord(arena_, entry.dn, entry.attributes));
    number = static_cast<uint32_t>(records_.size());
    return;
  }

  // Rare: a DN sent twice, or a name repeated inside one entry. The lists
  // are gathered and written as a new record; the old one stays unused.
  struct Merged {
    std::string_view name;
    std::vector<std::string_view> values;
  };
  std::vector<Merged> merged;
  auto add = [&](std::string_view name, auto&& values) {
    Merged* target = nullptr;
    for (Merged& m : merged) {
      if (m.name == name) target = &m;
    }
    if (target == nullptr) target = &merged.emplace_back(Merged{name, {}});
    target->values.insert(target->values.end(), values.begin(), values.end());
  };
  if (number != 0) {
    for (Attribute attribute : ReadRecord(records_[number - 1]).attributes) add(attribute.name, attribute.values);
  }
  for (const AttributeView& attribute : entry.attributes) {
    if (!attribute.values.empty()) add(attribute.name, attribute.values);
  }
  std::vector<AttributeView> views;
  for (const Merged& m : merged) views.push_back(AttributeView{m.name, m.values});
  const char* record = PutRecord(arena_, entry.dn, views);
  if (number == 0) {
    records_.push_back(record);
    number = static_cast<uint32_t>(records_.size());
  } else {
    records_[number - 1] = record;
  }
}

std::vector<NamedEntry> InNameOrder(const LdapMap& map, std::string_view attribute) {
  std::vector<NamedEntry> entries;
  entries.reserve(map.size());
  for (Entry entry : map) {
    Values values = entry.attributes.Find(attribute);
    entries.push_back({values.empty() ? entry.dn : values.front(), entry.dn, entry.attributes});
  }
  std::sort(entries.begin(), entries.end(), [](const NamedEntry& a, const NamedEntry& b) {
    int byName = a.name.compare(b.name);
    return byName != 0 ? byName < 0 : a.dn < b.dn;
  });
  return entries;
}

}  // namespace tessarow::ldap
