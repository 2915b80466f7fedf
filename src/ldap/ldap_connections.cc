/*
 * Opens the secured, bound session and runs paged searches under the build's search base,
 * returning either flattened values or an LdapMap keyed by DN. Connect keeps each session it
 * creates for the life of the process. LdapLookupUser and LdapLookupName build their filters from
 * an escaped address or a DN object, then pass through LdapFind and the shared private Search.
 */
#include "ldap/ldap_connections.h"

#include "base/build_config.h"
#include "ldapclient/filter.h"
#include "ldapclient/search.h"

namespace tessarow::ldap {

namespace {

// A paged search under the search base.
std::expected<void, DirectoryError> Search(const ldapclient::SearchFilter& filter,
                                           std::span<const std::string> attributes, Session& session,
                                           const ldapclient::EntryCallback& onEntry) {
  // Whatever PagedSearch gives is passed up as is, and entries reach the caller only through
  // onEntry.
  return ldapclient::PagedSearch(session.client(), base::kSearchBase, filter, attributes, onEntry);
}

// LdapFind past its test of the inputs.
std::expected<std::vector<std::string>, DirectoryError> FindValues(const ldapclient::SearchFilter& filter,
                                                                   std::span<const std::string> attributes,
                                                                   Session& session) {
  std::vector<std::string> values;
  // The callback holds `values` by reference and is used only within this call.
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
  // The connection gets a 60 s limit, alongside options.waitLimit.
  auto client = ldapclient::Session::Dial(server, notices, std::chrono::seconds(60), options.waitLimit);
  if (!client) return std::unexpected(std::move(client.error()));
  notices.Progress(Notices::Stage::kLoggingIn, server);
  // The Session lives on the heap behind a unique_ptr, so growing the vector does not move it and
  // the returned pointer stays valid.
  Session& session = *open->emplace_back(std::make_unique<Session>(std::move(*client), notices));
  // Securing precedes Bind, so the password goes out only once Secure has succeeded.
  if (auto secured = session.client().Secure(); !secured) return std::unexpected(std::move(secured.error()));
  if (auto bound = session.client().Bind(user, password); !bound) return std::unexpected(std::move(bound.error()));
  notices.Progress(Notices::Stage::kSearching, {});
  return &session;
}

std::expected<std::vector<std::string>, DirectoryError> LdapFind(std::string_view filter,
                                                                 std::span<const std::string> attributes,
                                                                 Session& session) {
  // Empty input sends nothing: it raises EmptyInput and succeeds with no values.
  if (filter.empty() || attributes.empty()) {
    session.notices().EmptyInput();
    return std::vector<std::string>();
  }
  return FindValues(filter, attributes, session);
}

std::expected<LdapMap, DirectoryError> LdapFindMap(std::string_view filter, std::span<const std::string> attributes,
                                                   Session& session) {
  LdapMap map;
  auto searched = Search(filter, attributes, session, [&](const ldapclient::EntryView& entry) { map.Add(entry); });
  if (!searched) return std::unexpected(std::move(searched.error()));
  return map;
}

std::expected<std::string, DirectoryError> LdapLookupUser(std::string_view email, Session& session) {
  static const std::string kAttributes[] = {"distinguishedName"};
  // The WaitsFor object lasts until return and spans the search.
  ldapclient::Session::WaitsFor lookUp(session.client(), kLookUpStep);
  // The address is escaped so a "*" or parenthesis in it stays literal.
  std::string filter = "(mail=" + EscapeFilterValue(email) + ")";
  auto found = LdapFind(filter, kAttributes, session);
  if (!found) return std::unexpected(std::move(found.error()));
  // The first value that arrives wins, and no match gives empty text.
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
  // As in LdapLookupUser, lookUp covers the whole search.
  ldapclient::Session::WaitsFor lookUp(session.client(), kLookUpStep);
  return FindValues(LookupNameFilter(dn), attributes, session);
}

// The filter is built from the DN by EntryByDn rather than from text.
ldapclient::SearchFilter LookupNameFilter(std::string_view dn) { return ldapclient::SearchFilter::EntryByDn("user", dn); }

ldapclient::EntryCallback AppendValuesTo(std::vector<std::string>& values) {
  // Values of every attribute are appended in arrival order, without their names.
  return [&values](const ldapclient::EntryView& entry) {
    for (const ldapclient::AttributeView& attribute : entry.attributes) {
      values.insert(values.end(), attribute.values.begin(), attribute.values.end());
    }
  };
}

// A thin wrapper, so callers of this layer need not include the client's filter header.
std::string EscapeFilterValue(std::string_view value) { return ldapclient::EscapeFilterValue(value); }

}  // namespace tessarow::ldap
