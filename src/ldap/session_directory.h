// The directory over one authenticated, TLS-protected client session: the
// named queries of ldap/directory.h asked of the server with the filters and
// attribute lists of ldap/queries.h, each a paged search under the search
// base, and the open-ended searches the test driver runs. Where a request of
// the client fails, its error becomes this layer's (ldap/directory_error.h).
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ldap/connect_options.h"
#include "ldap/directory.h"
#include "ldapclient/search.h"
#include "ldapclient/session.h"

namespace tessarow::ldap {

class SessionDirectory final : public Directory {
 public:
  SessionDirectory(std::unique_ptr<ldapclient::Session> client, Notices& notices)
      : client_(std::move(client)), notices_(notices) {}

  ldapclient::Session& client() { return *client_; }
  Notices& notices() override { return notices_; }

  std::expected<std::string, DirectoryError> PersonByAddress(std::string_view address) override;
  std::expected<LdapMap, DirectoryError> GroupsByPrefix(std::string_view prefix, bool withMembers) override;
  std::expected<LdapMap, DirectoryError> GroupsOfMember(std::string_view prefix, std::string_view dn) override;
  std::expected<LdapMap, DirectoryError> PersonWithGroups(std::string_view dn) override;
  std::expected<LdapMap, DirectoryError> Slice(std::string_view dn, RangedAttribute attribute, uint64_t low) override;
  // With a window of 1 each Next() is exactly one LookUpName.
  std::unique_ptr<PersonLookups> LookUpPeople(int window) override;
  // One search per 200 DNs. A DN that is no text a filter may hold stops the
  // reading with the failure its own look-up gives (Filter Compile Error),
  // after the searches of the DNs before it that filled a whole search.
  std::expected<PeopleByKey, DirectoryError> PeopleByDn(std::span<const std::string_view> dns) override;
  // One search per 200 DNs; a DN that is no text a filter may hold cannot be
  // asked about and is left out, as a value no search finds.
  std::expected<std::vector<LdapMap>, DirectoryError> NestedLevel(std::span<const std::string> dns,
                                                                  NestedDirection direction, int window) override;

  // Every value of every requested attribute of every entry that matches
  // the RFC 4515 `filter`, flattened in arrival order. An empty filter or
  // attribute list is the EmptyInput notice and an empty list.
  std::expected<std::vector<std::string>, DirectoryError> Find(std::string_view filter,
                                                               std::span<const std::string> attributes);
  // The same entries keyed by DN and attribute name.
  std::expected<LdapMap, DirectoryError> FindMap(const ldapclient::SearchFilter& filter,
                                                 std::span<const std::string> attributes);
  // The requested attributes of the user entry with this DN, flattened; no
  // attributes is the EmptyInput notice.
  std::expected<std::vector<std::string>, DirectoryError> LookUpName(std::string_view dn,
                                                                     std::span<const std::string> attributes);

 private:
  std::unique_ptr<ldapclient::Session> client_;
  Notices& notices_;
};

// TCP (60 s limit) -> StartTLS -> verified TLS -> simple bind; for an
// ldaps:// address, TLS from the first byte in place of StartTLS. The session
// is never closed or unbound: it stays open until the process ends, and so
// must `notices`. The pointer is never null.
std::expected<SessionDirectory*, DirectoryError> Connect(const Login& login, Notices& notices);

// An entry callback that appends every value of every attribute to `values`,
// in the order the server sent them: the flattened result of Find.
ldapclient::EntryCallback AppendValuesTo(std::vector<std::string>& values);

}  // namespace tessarow::ldap
