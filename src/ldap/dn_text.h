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

}  // namespace tessarow::ldap
