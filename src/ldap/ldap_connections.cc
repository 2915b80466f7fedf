#include "ldap/ldap_connections.h"

#include "base/exit.h"

// Placeholder until the directory client lands.
namespace ldapclient {
class Session {};
}  // namespace ldapclient

namespace ldapconnect {

std::unique_ptr<Session> Connect(std::string_view, std::string_view, std::string_view) {
  tessarow::Fatal("directory client not built yet");
}
std::vector<std::string> LdapFind(std::string_view, std::span<const std::string>, Session&) { return {}; }
LdapMap LdapFindMap(std::string_view, std::span<const std::string>, Session&) { return {}; }
std::string LdapLookupUser(std::string_view, Session&) { return {}; }
std::vector<std::string> LdapLookupName(std::string_view, Session&, std::span<const std::string>) { return {}; }
std::string EscapeFilterValue(std::string_view value) { return std::string(value); }

}  // namespace ldapconnect
