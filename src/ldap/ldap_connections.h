// The directory layer: one authenticated, TLS-protected session per report,
// and the paged searches the reports run over it. Every failure here ends the
// process through the fatal-error facility; nothing hands an error back.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ldap/ldap_map.h"
#include "ldapclient/session.h"

namespace tessarow::ldap {

// A bound directory session. Never closed: it ends with the process.
using Session = ldapclient::Session;

// TCP (60 s limit) -> StartTLS -> verified TLS -> simple bind. The session is
// never closed or unbound: it stays open until the process ends.
Session& Connect(std::string_view server, std::string_view user, std::string_view password);

// Every value of every requested attribute of every entry, flattened in
// arrival order. Empty filter or attribute list: prints "Empty input".
std::vector<std::string> LdapFind(std::string_view filter, std::span<const std::string> attributes, Session& session);

// The same entries keyed by DN and attribute name.
LdapMap LdapFindMap(std::string_view filter, std::span<const std::string> attributes, Session& session);

// The DN of the first entry whose mail equals `email`, or empty text.
std::string LdapLookupUser(std::string_view email, Session& session);

// The requested attributes of the user entry with this DN, flattened.
std::vector<std::string> LdapLookupName(std::string_view dn, Session& session, std::span<const std::string> attributes);

// An outside value escaped as an RFC 4515 assertion value (\5C \2A \28 \29 \00).
std::string EscapeFilterValue(std::string_view value);

}  // namespace tessarow::ldap
