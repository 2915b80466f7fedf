// Reading a DN's text (RFC 4514) where a report needs one value from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessarow::ldap {

// The value of an RFC 4514 attribute of the first component of `dn`, named
// `type` (letter case aside), unescaped: the group's cn from a memberOf
// value. Nothing when the first component has no such attribute.
std::optional<std::string> FirstComponentValue(std::string_view dn, std::string_view type);

// One text for the ways a server may write the same DN: every escape
// (\, or \2C) read, every byte that is not a letter, a digit, a space or
// above ASCII written as a hex escape, the separators "," "+" "=" kept, and
// ASCII letters in lower case, as the usual naming attributes compare. A
// member value and the DN a search returns for its entry ("CN=Doe\, Jane"
// and "cn=Doe\2C Jane") get the same key.
std::string DnKey(std::string_view dn);

}  // namespace tessarow::ldap
