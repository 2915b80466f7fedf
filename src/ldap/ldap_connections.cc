#include "ldap/ldap_connections.h"

#include "base/build_config.h"
#include "base/exit.h"
#include "base/output.h"
#include "ldapclient/filter.h"
#include "ldapclient/search.h"

namespace tessarow::ldap {

namespace {

// Runs a paged search under the search base; a failure ends the process.
void Search(std::string_view filter, std::span<const std::string> attributes, Session& session,
            const ldapclient::EntryCallback& onEntry) {
  auto searched = ldapclient::PagedSearch(session, base::kSearchBase, filter, attributes, onEntry);
  if (!searched) base::Fatal(searched.error().Text());
}

}  // namespace

Session& Connect(std::string_view server, std::string_view user, std::string_view password) {
  // Held by a container that is itself never destroyed, so no session is
  // closed before the process ends.
  static auto* open = new std::vector<std::unique_ptr<Session>>();
  auto session = ldapclient::Session::Dial(server);
  if (!session) base::Fatal(session.error().Text());
  if (auto secured = (*session)->StartTls(); !secured) base::Fatal(secured.error().Text());
  if (auto bound = (*session)->Bind(user, password); !bound) base::Fatal(bound.error().Text());
  open->push_back(std::move(*session));
  return *open->back();
}

std::vector<std::string> LdapFind(std::string_view filter, std::span<const std::string> attributes, Session& session) {
  if (filter.empty() || attributes.empty()) {
    base::PrintLine("Empty input");
    return {};
  }
  std::vector<std::string> values;
  Search(filter, attributes, session, [&](const ldapclient::EntryView& entry) {
    for (const ldapclient::AttributeView& attribute : entry.attributes) {
      values.insert(values.end(), attribute.values.begin(), attribute.values.end());
    }
  });
  return values;
}

LdapMap LdapFindMap(std::string_view filter, std::span<const std::string> attributes, Session& session) {
  LdapMap map;
  Search(filter, attributes, session, [&](const ldapclient::EntryView& entry) { map.Add(entry); });
  return map;
}

std::string LdapLookupUser(std::string_view email, Session& session) {
  static const std::string kAttributes[] = {"distinguishedName"};
  std::string filter = "(mail=" + EscapeFilterValue(email) + ")";
  std::vector<std::string> found = LdapFind(filter, kAttributes, session);
  return found.empty() ? std::string() : std::move(found.front());
}

std::vector<std::string> LdapLookupName(std::string_view dn, Session& session,
                                        std::span<const std::string> attributes) {
  std::string filter = "(&(objectClass=user)(distinguishedName=" + EscapeFilterValue(dn) + "))";
  return LdapFind(filter, attributes, session);
}

std::string EscapeFilterValue(std::string_view value) { return ldapclient::EscapeFilterValue(value); }

}  // namespace tessarow::ldap
