/*
 * Builds the filter and the attribute list for each directory query. Text filters escape every
 * outside value before it is pasted in, while DN filters are handed to the SearchFilter builders.
 * Attribute lists are function-local static arrays, so every span returned stays valid for the
 * rest of the program.
 */
#include "ldap/queries.h"

namespace tessarow::ldap::queries {
namespace {

// Object-class lists passed as spans to the DN filter builders; as namespace-scope constants they
// outlive every filter that views them.
constexpr std::string_view kUser[] = {"user"};
constexpr std::string_view kGroup[] = {"group"};
constexpr std::string_view kUserOrGroup[] = {"user", "group"};

}  // namespace

std::string PersonByAddress(std::string_view address) {
  return "(mail=" + ldapclient::EscapeFilterValue(address) + ")";
}

std::span<const std::string> PersonByAddressAttributes() {
  static const std::string kAttributes[] = {"distinguishedName"};
  return kAttributes;
}

std::string GroupsByPrefix(std::string_view prefix) {
  return "(&(objectClass=group)(cn=" + ldapclient::EscapeFilterValue(prefix) + "*))";
}

std::span<const std::string> GroupAttributes(bool withMembers) {
  static const std::string kWithMembers[] = {"cn", "member"};
  // Both lists share one array: without members the span covers only its first element, cn.
  return withMembers ? std::span<const std::string>(kWithMembers) : std::span<const std::string>(kWithMembers, 1);
}

std::string GroupsOfMember(std::string_view prefix, std::string_view dn) {
  return "(&(objectClass=group)(cn=" + ldapclient::EscapeFilterValue(prefix) +
         "*)(member=" + ldapclient::EscapeFilterValue(dn) + "))";
}

ldapclient::SearchFilter PersonByDn(std::string_view dn) { return ldapclient::SearchFilter::EntryByDn(kUser[0], dn); }

std::span<const std::string> PersonWithGroupsAttributes() {
  static const std::string kAttributes[] = {"cn", "memberOf"};
  return kAttributes;
}

std::span<const std::string> PersonAttributes() {
  static const std::string kAttributes[] = {"name", "mail"};
  return kAttributes;
}

ldapclient::SearchFilter EntryByDn(std::string_view objectClass, std::string_view dn) {
  return ldapclient::SearchFilter::EntryByDn(objectClass, dn);
}

std::string SliceAttribute(std::string_view attribute, uint64_t low) {
  // Example: attribute member with low 1500 gives member;range=1500-*, which asks for the values
  // from 1500 to the end.
  return std::string(attribute) + ";range=" + std::to_string(low) + "-*";
}

ldapclient::SearchFilter PeopleByDn(std::span<const std::string_view> dns) {
  return ldapclient::SearchFilter::EntriesByDn(kUser, dns);
}

ldapclient::SearchFilter NestedLevel(NestedDirection direction, std::span<const std::string_view> dns) {
  // Downward, users and groups both match. Upward, only groups match, and their memberOf carries
  // the walk one level higher.
  const std::span<const std::string_view> classes =
      direction == NestedDirection::kMembers ? std::span<const std::string_view>(kUserOrGroup) : kGroup;
  return ldapclient::SearchFilter::EntriesByDn(classes, dns);
}

std::span<const std::string> NestedLevelAttributes(NestedDirection direction) {
  // Downward, objectClass comes back with each answer, so users can be told from groups that
  // matched the combined filter.
  static const std::string kDown[] = {"objectClass", "name", "mail", "member"};
  static const std::string kUp[] = {"cn", "memberOf"};
  return direction == NestedDirection::kMembers ? std::span<const std::string>(kDown)
                                                : std::span<const std::string>(kUp);
}

}  // namespace tessarow::ldap::queries
