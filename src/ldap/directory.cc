/*
 * Opens a TLS-secured, bound directory session and answers the named look-ups with paged searches
 * under the build's search base. Results come back either as every value flattened into one list
 * (LdapFind and the look-ups built on it) or keyed by DN in an LdapMap (LdapFindMap). Every search
 * runs through the private Search, which turns any client failure into a DirectoryError, so
 * callers above see only that type. Outside values are escaped before they enter a filter text.
 * LdapUsersByDn batches DNs into OR filters and looks up one at a time any DN that IsFilterText
 * rejects.
 */
#include "ldap/directory.h"

#include "ldap/dn_text.h"

#include "base/build_config.h"
#include "ldapclient/filter.h"
#include "ldapclient/search.h"

namespace tessarow::ldap {

namespace {

// A paged search under the search base.
std::expected<void, DirectoryError> Search(const ldapclient::SearchFilter& filter,
                                           std::span<const std::string> attributes, Session& session,
                                           const ldapclient::EntryCallback& onEntry) {
  // onEntry is called once per returned entry across all pages, so callers collect results through
  // it rather than from the return value.
  auto searched = ldapclient::PagedSearch(session.client(), base::kSearchBase, filter, attributes, onEntry);
  // The client error is wrapped here, once; nothing above this point sees an ldapclient error.
  if (!searched) return std::unexpected(DirectoryError::FromClient(searched.error()));
  return {};
}

// LdapFind past its test of the inputs.
std::expected<std::vector<std::string>, DirectoryError> FindValues(const ldapclient::SearchFilter& filter,
                                                                   std::span<const std::string> attributes,
                                                                   Session& session) {
  std::vector<std::string> values;
  // The callback holds a reference to `values`, which is safe only because it is used and dropped
  // inside this call.
  auto searched = Search(filter, attributes, session, AppendValuesTo(values));
  if (!searched) return std::unexpected(std::move(searched.error()));
  return values;
}

}  // namespace

std::expected<Session*, DirectoryError> Connect(std::string_view server, std::string_view user,
                                                std::string_view password, Notices& notices,
                                                const ConnectOptions& options) {
  // Held by a container that is itself never destroyed, so no session is
  // closed before the process ends, not even one whose StartTLS or bind failed.
  static auto* open = new std::vector<std::unique_ptr<Session>>();
  notices.Progress(Notices::Stage::kConnecting, server);
  // The connection gets a fixed 60 s limit, and options.waitLimit is passed on separately.
  auto client = ldapclient::Session::Dial(server, notices, std::chrono::seconds(60), options.waitLimit);
  if (!client) return std::unexpected(DirectoryError::FromClient(client.error()));
  notices.Progress(Notices::Stage::kLoggingIn, server);
  // The returned pointer refers to the heap Session owned by the unique_ptr, so a later
  // emplace_back that grows the vector moves only the pointer and leaves earlier sessions where
  // they are.
  Session& session = *open->emplace_back(std::make_unique<Session>(std::move(*client), notices));
  // Secure runs before Bind, so the user and password are sent only after securing succeeds; a
  // failure in either step returns early with the session still held.
  if (auto secured = session.client().Secure(); !secured) return std::unexpected(DirectoryError::FromClient(secured.error()));
  if (auto bound = session.client().Bind(user, password); !bound) return std::unexpected(DirectoryError::FromClient(bound.error()));
  notices.Progress(Notices::Stage::kSearching, {});
  return &session;
}

std::expected<std::vector<std::string>, DirectoryError> LdapFind(std::string_view filter,
                                                                 std::span<const std::string> attributes,
                                                                 Session& session) {
  // An empty filter or attribute list sends no request: it raises the EmptyInput notice and
  // succeeds with no values, so callers cannot tell it apart from a search that matched nothing.
  if (filter.empty() || attributes.empty()) {
    session.notices().EmptyInput();
    return std::vector<std::string>();
  }
  return FindValues(filter, attributes, session);
}

std::expected<LdapMap, DirectoryError> LdapFindMap(std::string_view filter, std::span<const std::string> attributes,
                                                   Session& session) {
  LdapMap map;
  // Unlike LdapFind, no empty-input check is made here; each entry is added to the map as it
  // arrives.
  auto searched = Search(filter, attributes, session, [&](const ldapclient::EntryView& entry) { map.Add(entry); });
  if (!searched) return std::unexpected(std::move(searched.error()));
  return map;
}

std::expected<std::string, DirectoryError> LdapLookupUser(std::string_view email, Session& session) {
  static const std::string kAttributes[] = {"distinguishedName"};
  // lookUp lives until the function returns, so it spans the whole search below.
  ldapclient::Session::WaitsFor lookUp(session.client(), kLookUpStep);
  // Escaping keeps filter characters in the address literal; for example, "a*b@x" becomes
  // "(mail=a\2ab@x)" rather than a wildcard match.
  std::string filter = "(mail=" + EscapeFilterValue(email) + ")";
  auto found = LdapFind(filter, kAttributes, session);
  if (!found) return std::unexpected(std::move(found.error()));
  // Only the first value that arrives is kept, so when several entries share the address, the
  // first one returned wins. No match gives empty text with no error.
  return found->empty() ? std::string() : std::move(found->front());
}

std::expected<std::vector<std::string>, DirectoryError> LdapLookupName(std::string_view dn, Session& session,
                                                                       std::span<const std::string> attributes) {
  // LdapFind with the text (&(objectClass=user)(distinguishedName=<dn>)),
  // whose filter is built without the text: a membership report makes this
  // look-up once per member.
  if (attributes.empty()) {
    session.notices().EmptyInput();
    return std::vector<std::string>();
  }
  ldapclient::Session::WaitsFor lookUp(session.client(), kLookUpStep);
  // The filter is built by SearchFilter::EntryByDn rather than by splicing the DN into text.
  return FindValues(LookupNameFilter(dn), attributes, session);
}

std::expected<LdapMap, DirectoryError> LdapGroupsByPrefix(std::string_view prefix, bool withMembers, Session& session) {
  static const std::string kWithMembers[] = {"cn", "member"};
  static const std::string kNamesOnly[] = {"cn"};
  // The unescaped trailing "*" makes this a prefix match, while any "*" in the prefix itself is
  // escaped; prefix "team" gives "(&(objectClass=group)(cn=team*))".
  std::string filter = "(&(objectClass=group)(cn=" + EscapeFilterValue(prefix) + "*))";
  // With members, each group also brings its member values, which may arrive in slices.
  return LdapFindMap(filter, withMembers ? std::span<const std::string>(kWithMembers) : kNamesOnly, session);
}

std::expected<LdapMap, DirectoryError> LdapGroupsOfMember(std::string_view prefix, std::string_view dn,
                                                          Session& session) {
  static const std::string kNamesOnly[] = {"cn"};
  // Both the prefix and the DN are escaped, so a DN containing "(" or "*" is compared literally
  // against member.
  std::string filter =
      "(&(objectClass=group)(cn=" + EscapeFilterValue(prefix) + "*)(member=" + EscapeFilterValue(dn) + "))";
  return LdapFindMap(filter, kNamesOnly, session);
}

std::expected<LdapMap, DirectoryError> LdapPersonWithGroups(std::string_view dn, Session& session) {
  static const std::string kAttributes[] = {"cn", "memberOf"};
  // The filter is built from the DN by EntryByDnText for the user class.
  return LdapFindMap(ldapclient::EntryByDnText("user", dn), kAttributes, session);
}

std::expected<UsersByDn, DirectoryError> LdapUsersByDn(std::span<const std::string_view> dns,
                                                       std::span<const std::string> attributes, Session& session) {
  // Large enough that a group costs few requests, small enough that a
  // filter stays well under what a server accepts in one request.
  constexpr size_t kDnsPerSearch = 200;
  UsersByDn users;
  // filter accumulates the distinguishedName terms of the current batch, and inFilter counts them.
  std::string filter;
  size_t inFilter = 0;
  auto search = [&]() -> std::expected<void, DirectoryError> {
    // With nothing pending, no request is sent, so the final flush below is harmless when `dns` is
    // empty or its count was an exact multiple of the batch size.
    if (inFilter == 0) return {};
    // Two DNs a and b give "(&(objectClass=user)(|(distinguishedName=a)(distinguishedName=b)))".
    filter = "(&(objectClass=user)(|" + filter + "))";
    auto searched = Search(std::string_view(filter), attributes, session, [&](const ldapclient::EntryView& entry) {
      // Entries are keyed by DnKey of the DN the server returned, so a differently escaped or
      // cased spelling of the same DN lands on one key.
      AppendValuesTo(users[DnKey(entry.dn)])(entry);
    });
    // The batch is reset before the error is checked, so the state is empty on either outcome.
    filter.clear();
    inFilter = 0;
    if (!searched) return std::unexpected(std::move(searched.error()));
    return {};
  };
  for (std::string_view dn : dns) {
    // A DN that IsFilterText rejects is not put into the text filter; it is looked up alone
    // through LdapLookupName.
    if (!ldapclient::IsFilterText(dn)) {
      auto alone = LdapLookupName(dn, session, attributes);
      if (!alone) return std::unexpected(std::move(alone.error()));
      // A DN with no user entry is left out of the map instead of getting an empty entry.
      if (!alone->empty()) users[DnKey(dn)] = std::move(*alone);
      continue;
    }
    filter += "(distinguishedName=" + EscapeFilterValue(dn) + ")";
    // Every 200th DN flushes a search; 450 DNs give searches of 200 and 200 here, then 50 at the
    // final flush.
    if (++inFilter == kDnsPerSearch) {
      if (auto searched = search(); !searched) return std::unexpected(std::move(searched.error()));
    }
  }
  // Sends whatever remains after the loop, the 50 in the example above.
  if (auto searched = search(); !searched) return std::unexpected(std::move(searched.error()));
  return users;
}

ldapclient::SearchFilter LookupNameFilter(std::string_view dn) { return ldapclient::SearchFilter::EntryByDn("user", dn); }

ldapclient::EntryCallback AppendValuesTo(std::vector<std::string>& values) {
  // All values of all attributes are appended in arrival order with attribute names dropped, and
  // the lambda must not outlive `values`.
  return [&values](const ldapclient::EntryView& entry) {
    for (const ldapclient::AttributeView& attribute : entry.attributes) {
      values.insert(values.end(), attribute.values.begin(), attribute.values.end());
    }
  };
}

std::string EscapeFilterValue(std::string_view value) { return ldapclient::EscapeFilterValue(value); }

}  // namespace tessarow::ldap
