// What the session directory sends for each named query: every filter and
// attribute list of the tool, in one place. The searches for one thing by a
// value from outside (an address, a prefix) use RFC 4515 text with the value
// escaped, compiled when the search starts, so a value the compiler refuses
// fails as its text does. The filters that pick entries by DN are built
// straight to BER as filter structures (ldapclient/filter.h): no DN is
// escaped into a text only to be parsed back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ldap/directory.h"
#include "ldapclient/filter.h"

namespace tessarow::ldap::queries {

// Where entries are read in bulk by DN, one search per this many DNs: large
// enough that a group or a level costs few requests, small enough that a
// filter stays well under what a server accepts in one request.
inline constexpr size_t kDnsPerSearch = 200;

// PersonByAddress: (mail=<address>), for distinguishedName.
std::string PersonByAddress(std::string_view address);
std::span<const std::string> PersonByAddressAttributes();

// GroupsByPrefix: (&(objectClass=group)(cn=<prefix>*)), for cn and member
// or for cn alone.
std::string GroupsByPrefix(std::string_view prefix);
std::span<const std::string> GroupAttributes(bool withMembers);

// GroupsOfMember: (&(objectClass=group)(cn=<prefix>*)(member=<dn>)), for cn.
std::string GroupsOfMember(std::string_view prefix, std::string_view dn);

// The user entry with exactly this DN:
// (&(objectClass=user)(distinguishedName=<dn>)). PersonWithGroups asks it
// for cn and memberOf, a person look-up for name and mail.
ldapclient::SearchFilter PersonByDn(std::string_view dn);
std::span<const std::string> PersonWithGroupsAttributes();
std::span<const std::string> PersonAttributes();

// A slice: (&(objectClass=<class>)(distinguishedName=<dn>)), for
// "<attribute>;range=<low>-*".
ldapclient::SearchFilter EntryByDn(std::string_view objectClass, std::string_view dn);
std::string SliceAttribute(std::string_view attribute, uint64_t low);

// The user entries among `dns`, for name and mail:
// (&(objectClass=user)(|(distinguishedName=<dn>)...)).
ldapclient::SearchFilter PeopleByDn(std::span<const std::string_view> dns);

// A level of the nested walk: downward the users and groups among `dns`,
// (&(|(objectClass=user)(objectClass=group))(|(distinguishedName=<dn>)...)),
// for objectClass, name, mail and member; upward the groups,
// (&(objectClass=group)(|(distinguishedName=<dn>)...)), for cn and memberOf.
ldapclient::SearchFilter NestedLevel(NestedDirection direction, std::span<const std::string_view> dns);
std::span<const std::string> NestedLevelAttributes(NestedDirection direction);

}  // namespace tessarow::ldap::queries
