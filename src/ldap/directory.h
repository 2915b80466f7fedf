// The directory layer: one authenticated, TLS-protected session per report,
// the paged searches the reports run over it, and the named questions the
// reports ask (the filter texts and attribute lists live here, once).
// Failures come back as values for the caller to end the process with;
// notices that are no failure go, as they happen, to the Notices the caller
// gives.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ldap/connect_options.h"
#include "ldap/directory_error.h"
#include "ldap/ldap_map.h"
#include "ldapclient/error.h"
#include "ldapclient/search.h"
#include "ldapclient/session.h"

namespace tessarow::ldap {

// What the directory layer tells its caller besides results and failures, at
// the moment it happens; the caller decides where each notice goes.
class Notices : public ldapclient::Session::Reporter {
 public:
  // LdapFind was given an empty filter or no attribute names: nothing was
  // sent, and the result is empty.
  virtual void EmptyInput() = 0;

  // Where a session stands, for a sign of life while it works: Connect
  // tells its stages. `subject` is valid during the call only; nothing by
  // default.
  enum class Stage {
    kConnecting,  // subject: the server address; the TCP connection is not open yet
    kLoggingIn,   // subject: the server address; StartTLS, TLS and the bind
    kSearching,   // the session is bound and the report's searches run
  };
  virtual void Progress(Stage /*stage*/, std::string_view /*subject*/) {}

  // Groups nested deeper than the expansion reads (ldap/nested_groups.h):
  // `group` (its name) was not expanded. Valid during the call only.
  virtual void NestingTooDeep(std::string_view /*group*/) {}
};

// A bound directory session and where its notices go.
class Session {
 public:
  Session(std::unique_ptr<ldapclient::Session> client, Notices& notices)
      : client_(std::move(client)), notices_(notices) {}

  ldapclient::Session& client() { return *client_; }
  Notices& notices() { return notices_; }

 private:
  std::unique_ptr<ldapclient::Session> client_;
  Notices& notices_;
};

// TCP (60 s limit) -> StartTLS -> verified TLS -> simple bind; for an
// ldaps:// address, TLS from the first byte in place of StartTLS. The session
// is never closed or unbound: it stays open until the process ends, and so
// must `notices`. The pointer is never null.
std::expected<Session*, DirectoryError> Connect(std::string_view server, std::string_view user,
                                                std::string_view password, Notices& notices,
                                                const ConnectOptions& options = {});

// Every value of every requested attribute of every entry, flattened in
// arrival order. An empty filter or attribute list is the EmptyInput notice
// and an empty list.
std::expected<std::vector<std::string>, DirectoryError> LdapFind(std::string_view filter,
                                                                 std::span<const std::string> attributes,
                                                                 Session& session);

// The same entries keyed by DN and attribute name.
std::expected<LdapMap, DirectoryError> LdapFindMap(std::string_view filter, std::span<const std::string> attributes,
                                                   Session& session);

// The DN of the first entry whose mail equals `email`, or empty text.
std::expected<std::string, DirectoryError> LdapLookupUser(std::string_view email, Session& session);

// The requested attributes of the user entry with this DN, flattened.
std::expected<std::vector<std::string>, DirectoryError> LdapLookupName(std::string_view dn, Session& session,
                                                                       std::span<const std::string> attributes);

// The named questions. Each is one paged search under the search base.

// The groups whose cn begins with `prefix`:
// (&(objectClass=group)(cn=<prefix>*)), with cn and, when `withMembers`,
// member (a large member list comes in slices, ldap/group_members.h).
std::expected<LdapMap, DirectoryError> LdapGroupsByPrefix(std::string_view prefix, bool withMembers, Session& session);

// The groups whose cn begins with `prefix` and whose member values hold
// `dn`, as the server matches them: one search that the server answers,
// (&(objectClass=group)(cn=<prefix>*)(member=<dn>)), with cn only.
std::expected<LdapMap, DirectoryError> LdapGroupsOfMember(std::string_view prefix, std::string_view dn,
                                                          Session& session);

// The user entry with exactly this DN, with cn and memberOf (a long
// memberOf list comes in slices, ldap/group_members.h).
std::expected<LdapMap, DirectoryError> LdapPersonWithGroups(std::string_view dn, Session& session);

// The user entries among `dns`, with `attributes` flattened as
// LdapLookupName gives them, keyed by DnKey (ldap/dn_text.h) of their DN:
// one search per 200 DNs,
// (&(objectClass=user)(|(distinguishedName=<dn>)...)), where LdapLookupName
// makes one per DN. A DN that is no text a filter may hold is looked up on
// its own.
using UsersByDn = std::unordered_map<std::string, std::vector<std::string>>;
std::expected<UsersByDn, DirectoryError> LdapUsersByDn(std::span<const std::string_view> dns,
                                                       std::span<const std::string> attributes, Session& session);

// What LdapLookupName searches for: the user entry with exactly this DN.
ldapclient::SearchFilter LookupNameFilter(std::string_view dn);

// An entry callback that appends every value of every attribute to `values`,
// in the order the server sent them: the flattened result of LdapFind.
ldapclient::EntryCallback AppendValuesTo(std::vector<std::string>& values);

// An outside value escaped as an RFC 4515 assertion value (\5C \2A \28 \29 \00).
std::string EscapeFilterValue(std::string_view value);

}  // namespace tessarow::ldap
