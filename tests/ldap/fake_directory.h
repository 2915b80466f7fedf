// A directory held in memory, for unit tests of everything above the seam
// (ldap/directory.h): the slices, the nested walk, the look-up exchange and
// every report's rows. It is built from a few entries in an LDIF-like text
// and answers each named query as a directory server would, with the
// entries in the order they were written; it records what it was asked, and
// can be told to fail a query.
//
// The text: entries separated by empty lines, one "name: value" a line, the
// first line of each "dn: <DN>". As in Active Directory, every entry also
// holds its DN as distinguishedName and, unless written, the value of the
// DN's first component as name. Attribute names and object classes match without regard
// to ASCII letter case, DNs as ldap::DnKey makes them alike, mail addresses
// and the beginnings of cn without regard to case. A requested name also
// fetches the stored attributes named "<name>;<options>", so a test can
// write a slice ("member;range=0-1") as it arrives.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ldap/directory.h"

namespace ldap_testing {

using tessarow::ldap::DirectoryError;

// The notices a directory gives, one line each ("too deep: Deep 32").
class RecordedNotices final : public tessarow::ldap::Notices {
 public:
  void UnansweredMessage(int64_t, bool, const tessarow::ldap::MessageListing&) override {}
  void Fault(std::string_view) override {}
  void BeforeBlocking() override {}
  void EmptyInput() override { lines.push_back("empty input"); }
  void NestingTooDeep(std::string_view group) override { lines.push_back("too deep: " + std::string(group)); }

  std::vector<std::string> lines;
};

class FakeDirectory final : public tessarow::ldap::Directory {
 public:
  // `sliceSize`: at most this many values of one attribute in one answer,
  // the rest in slices as Active Directory hands them out ("member;range=
  // 0-1", then each Slice); 0: every value at once.
  explicit FakeDirectory(std::string_view entries, size_t sliceSize = 0);
  ~FakeDirectory() override;

  // What it was asked, one line per query in the order asked: "GroupsByPrefix
  // AWS SSO 1 +member", "GroupsOfMember AWS SSO | <dn>", "PersonByAddress
  // <address>", "PersonWithGroups <dn>", "Slice <dn> member 2", "LookUpPerson
  // <dn>", "PeopleByDn <count>", "NestedLevel <count>".
  const std::vector<std::string>& asked() const { return asked_; }

  // The first query whose line begins with `query` fails with `error`
  // instead of being answered.
  void Fail(std::string_view query, DirectoryError error);

  RecordedNotices& recorded() { return notices_; }

  tessarow::ldap::Notices& notices() override { return notices_; }
  std::expected<std::string, DirectoryError> PersonByAddress(std::string_view address) override;
  std::expected<tessarow::ldap::LdapMap, DirectoryError> GroupsByPrefix(std::string_view prefix,
                                                                        bool withMembers) override;
  std::expected<tessarow::ldap::LdapMap, DirectoryError> GroupsOfMember(std::string_view prefix,
                                                                        std::string_view dn) override;
  std::expected<tessarow::ldap::LdapMap, DirectoryError> PersonWithGroups(std::string_view dn) override;
  std::expected<tessarow::ldap::LdapMap, DirectoryError> Slice(std::string_view dn,
                                                               tessarow::ldap::RangedAttribute attribute,
                                                               uint64_t low) override;
  std::unique_ptr<tessarow::ldap::PersonLookups> LookUpPeople(int window) override;
  std::expected<tessarow::ldap::PeopleByKey, DirectoryError> PeopleByDn(std::span<const std::string_view> dns) override;
  std::expected<std::vector<tessarow::ldap::LdapMap>, DirectoryError> NestedLevel(
      std::span<const std::string> dns, tessarow::ldap::NestedDirection direction, int window) override;

  struct StoredEntry;

  // Records `query`; the failure it was told to give for it, if any.
  std::optional<DirectoryError> Ask(std::string query);
  // The person values of the user entry with this DN (empty: none).
  tessarow::ldap::PersonValues PersonValuesOf(std::string_view dn) const;

 private:
  const StoredEntry* UserByDn(std::string_view dn) const;

  std::vector<StoredEntry> entries_;
  size_t sliceSize_;
  std::vector<std::string> asked_;
  std::vector<std::pair<std::string, DirectoryError>> failures_;
  RecordedNotices notices_;
};

}  // namespace ldap_testing
