// A search's entries (the answer of a named query, ldap/directory.h): entry
// DN -> attribute name -> values, in the order the server sent them. A large search result is held compactly: each
// entry is one record of length-prefixed bytes in a few large blocks owned by
// the map, so a value costs little more than its own bytes (no string object
// and no allocation of its own), and reading it back yields views.
// Against plain containers (a deque of entries holding vectors of strings,
// an unordered_map index), `accounts -a` over 5,000 groups with 26,692
// member values took 90.3 M instructions instead of 109.4 M (callgrind) and
// a peak RSS of 9.6 MiB instead of 12.2 MiB; the wall time was the same
// within the noise (bench directory, 11 rounds, 2 cores under load).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ldapclient/search.h"

namespace tessarow::ldap {

// The values of one attribute, in arrival order: a view of its record.
class Values {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    iterator() = default;
    iterator(const char* at, size_t left) : at_(at), left_(left) {}
    std::string_view operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return left_ == other.left_; }

   private:
    const char* at_ = nullptr;
    size_t left_ = 0;  // values from here to the end
  };

  Values() = default;
  Values(const char* bytes, size_t count) : bytes_(bytes), count_(count) {}

  iterator begin() const { return iterator(bytes_, count_); }
  iterator end() const { return iterator(nullptr, 0); }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view front() const { return *begin(); }

 private:
  const char* bytes_ = nullptr;
  size_t count_ = 0;
};

// One attribute of an entry: its name exactly as the server sent it.
struct Attribute {
  std::string_view name;
  Values values;
};

// The attributes of one entry, each name once (compared byte for byte), each
// with at least one value, in the order the names first arrived.
class AttributeMap {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Attribute;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Attribute;

    iterator() = default;
    iterator(const char* at, size_t left) : at_(at), left_(left) {}
    Attribute operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return left_ == other.left_; }

   private:
    const char* at_ = nullptr;
    size_t left_ = 0;  // attributes from here to the end
  };

  AttributeMap() = default;
  AttributeMap(const char* bytes, size_t count) : bytes_(bytes), count_(count) {}

  // The values stored under `name`; none when the entry has no such attribute.
  Values Find(std::string_view name) const;

  iterator begin() const { return iterator(bytes_, count_); }
  iterator end() const { return iterator(nullptr, 0); }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  const char* bytes_ = nullptr;
  size_t count_ = 0;
};

// One entry of the map.
struct Entry {
  std::string_view dn;
  AttributeMap attributes;
};

// Grows by whole blocks; what it hands out stays where it is until the arena
// is destroyed.
class Arena {
 public:
  char* Allocate(size_t size);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

// DN -> attributes. Iteration visits the entries in the order their DNs first
// arrived, which callers must not rely on.
class LdapMap {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entry;

    iterator() = default;
    explicit iterator(std::vector<const char*>::const_iterator at) : at_(at) {}
    Entry operator*() const;
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    std::vector<const char*>::const_iterator at_;
  };

  LdapMap() = default;
  LdapMap(LdapMap&&) = default;
  LdapMap& operator=(LdapMap&&) = default;

  // Stores the values of one received entry: appended to the lists already
  // under its DN and attribute names, or under new ones. An entry without
  // values adds nothing, not even its DN.
  void Add(const ldapclient::EntryView& entry);

  // The attributes under `dn`, if the map holds it.
  std::optional<AttributeMap> Find(std::string_view dn) const;

  iterator begin() const { return iterator(records_.begin()); }
  iterator end() const { return iterator(records_.end()); }
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }

 private:
  // The index slot for `dn`: its record number plus one, or 0 where it goes.
  size_t SlotOf(std::string_view dn) const;
  void GrowIndex();

  Arena arena_;
  std::vector<const char*> records_;  // one per DN, in arrival order
  std::vector<uint32_t> index_;       // open addressing, linear probing
};

// An entry with the text a report orders it by: the first value of the
// naming attribute, or the DN when the entry has none (then `name` is `dn`).
struct NamedEntry {
  std::string_view name;
  std::string_view dn;
  AttributeMap attributes;

  bool named() const { return name.data() != dn.data(); }
};

// The map's entries in byte order of name, then of DN. The map has no order
// of its own; this one makes two reports over the same directory alike.
std::vector<NamedEntry> InNameOrder(const LdapMap& map, std::string_view attribute);

}  // namespace tessarow::ldap
