/*
 * Runs the three account reports against a directory session and prints each line as soon as it is
 * formed. The two reports on one person go through ReportOnPerson, which connects, checks the
 * inputs, looks up the person's DN by email and then calls a worker; ReturnAllAccounts does the
 * same steps without the person look-up. Each worker searches groups, or the person's memberOf,
 * walks the entries in cn order, and collects into FoundTexts one text per printed line, viewing
 * the search result and the slices it keeps. GroupLine, FirstDnComponent and MemberOfLine only
 * shape the printed text.
 */
#include "accounts/account_connections.h"

#include <algorithm>
#include <iterator>

#include "base/output.h"
#include "ldap/group_members.h"

namespace tessarow::accounts {
namespace {

using base::PrintLine;
using ldap::DirectoryError;
using ldap::LdapMap;
using ldap::Session;

// Stands in for "<prefix> " in GroupLine and for "CN=" in MemberOfLine.
constexpr std::string_view kRoleLabel = "Account, Role: ";
constexpr std::string_view kEmptyInput = "Empty Input";
constexpr std::string_view kNotValidEmail = "Not a valid email";
constexpr std::string_view kNoPrefixAccounts = "No accounts found with this email and group prefix.";
constexpr std::string_view kNoGroups = "No groups found.";
constexpr std::string_view kAllUserHeader = "All accounts under this user: ";

// The line of a group entry: its cn rewritten, or its DN as it stands.
std::string EntryLine(const ldap::NamedEntry& entry, std::string_view prefix) {
  // An entry without a cn prints its DN unchanged, with no prefix rewriting.
  return entry.named() ? GroupLine(entry.name, prefix) : std::string(entry.dn);
}

// (&(objectClass=group)(cn=<prefix>*)) with the prefix escaped.
std::expected<LdapMap, DirectoryError> FindGroups(std::string_view prefix, Session& session) {
  static const std::vector<std::string> kAttributes = {"cn", "member"};
  // The prefix is escaped, so a "*" or "(" in it is matched literally; only the trailing "*" is a
  // wildcard, which makes this a begins-with match on cn.
  std::string filter = "(&(objectClass=group)(cn=" + ldap::EscapeFilterValue(prefix) + "*))";
  return ldap::LdapFindMap(filter, kAttributes, session);
}

}  // namespace

std::string GroupLine(std::string_view cn, std::string_view prefix) {
  // The first place where the prefix is followed by a space.
  size_t at = cn.find(prefix);
  // A match counts only when a space follows it. For cn "ABC Admin" and prefix "ABC", at = 0 and
  // cn[3] is ' ', so the line is "Account, Role: Admin". For "ABCD Admin" the only match is
  // followed by 'D', so the cn is printed unchanged.
  while (at != std::string_view::npos && (at + prefix.size() >= cn.size() || cn[at + prefix.size()] != ' ')) {
    at = cn.find(prefix, at + 1);
  }
  if (at == std::string_view::npos) return std::string(cn);
  std::string line;
  // This is an upper bound, because the prefix and its space are dropped and the label is added in
  // their place.
  line.reserve(cn.size() + kRoleLabel.size());
  line.append(cn.substr(0, at));
  line.append(kRoleLabel);
  // The + 1 skips the space that follows the prefix.
  line.append(cn.substr(at + prefix.size() + 1));
  return line;
}

std::string_view FirstDnComponent(std::string_view dn) {
  for (size_t i = 0; i < dn.size(); ++i) {
    // Skipping the next character keeps an escaped comma inside the value: "CN=Smith\, J,OU=x"
    // gives "CN=Smith\, J". A trailing backslash steps past the end, and the whole DN is returned.
    if (dn[i] == '\\') ++i;  // the escaped character (or first hex digit) is part of the value
    else if (dn[i] == ',') return dn.substr(0, i);
  }
  return dn;
}

std::string MemberOfLine(std::string_view component) {
  std::string line(component);
  // Only the first upper-case "CN=" is replaced, so "CN=Sales" becomes "Account, Role: Sales" and
  // a "cn=..." component is left as it stands.
  if (auto at = line.find("CN="); at != std::string::npos) line.replace(at, 3, kRoleLabel);
  return line;
}

std::expected<FoundTexts, DirectoryError> searchPrefUserAccounts(std::string_view dn, std::string_view prefix,
                                                                 Session& session) {
  auto groups = FindGroups(prefix, session);
  if (!groups) return std::unexpected(std::move(groups.error()));
  FoundTexts found{std::move(*groups), {}, {}};
  PrintLine(std::string(prefix) + " accounts under this user: ");
  // Every member value equal to the person's DN, byte for byte, adds a line and a text. The lines
  // follow the cn order of the groups.
  for (const ldap::NamedEntry& group : ldap::InNameOrder(found.result, "cn")) {
    auto members = ldap::LdapGroupMembers(group.dn, group.attributes, session);
    if (!members) return std::unexpected(std::move(members.error()));
    for (std::string_view member : members->values) {
      if (member != dn) continue;
      found.texts.push_back(group.name);
      PrintLine(EntryLine(group, prefix));
    }
  }
  return found;
}

std::expected<FoundTexts, DirectoryError> searchAllUserAccounts(std::string_view dn, Session& session) {
  static const std::vector<std::string> kAttributes = {"cn", "memberOf"};
  std::string filter = "(&(objectClass=user)(distinguishedName=" + ldap::EscapeFilterValue(dn) + "))";
  auto person = ldap::LdapFindMap(filter, kAttributes, session);
  if (!person) return std::unexpected(std::move(person.error()));
  FoundTexts found{std::move(*person), {}, {}};
  PrintLine(kAllUserHeader);
  // The filter matches one DN, yet every returned entry is walked in cn order, and each is
  // expanded through LdapUserGroups.
  for (const ldap::NamedEntry& person : ldap::InNameOrder(found.result, "cn")) {
    auto groups = ldap::LdapUserGroups(person.dn, person.attributes, session);
    if (!groups) return std::unexpected(std::move(groups.error()));
    for (std::string_view group : groups->values) {
      std::string_view component = FirstDnComponent(group);
      // The component views a value in groups->replies. The next loop step moves those replies
      // into found.slices, which the header says keeps such views valid after groups goes away.
      found.texts.push_back(component);
      PrintLine(MemberOfLine(component));
    }
    std::move(groups->replies.begin(), groups->replies.end(), std::back_inserter(found.slices));
  }
  return found;
}

std::expected<FoundTexts, DirectoryError> searchAllAccounts(std::string_view prefix, Session& session) {
  auto result = FindGroups(prefix, session);
  if (!result) return std::unexpected(std::move(result.error()));
  FoundTexts found{std::move(*result), {}, {}};
  PrintLine("All " + std::string(prefix) + " accounts. ");
  std::vector<ldap::NamedEntry> groups = ldap::InNameOrder(found.result, "cn");
  // There is exactly one text per group here, so the size is known in advance.
  found.texts.reserve(groups.size());
  for (const ldap::NamedEntry& group : groups) {
    found.texts.push_back(group.name);
    PrintLine(EntryLine(group, prefix));
  }
  return found;
}

namespace {

// The two reports on one person share all but their worker and the line for
// nothing found: the session, "Empty Input" when an input is missing, the
// person's DN by address ("Not a valid email" when none), then the worker.
template <typename Worker>
std::expected<void, DirectoryError> ReportOnPerson(std::string_view server, std::string_view user,
                                                   std::string_view password, ldap::Notices& notices, bool inputMissing,
                                                   std::string_view email, const Worker& worker,
                                                   std::string_view noneFound, const ldap::ConnectOptions& options) {
  // The session opens before the inputs are tested, so a connection failure comes back as the
  // error even when an input is missing.
  auto session = ldap::Connect(server, user, password, notices, options);
  if (!session) return std::unexpected(std::move(session.error()));
  if (inputMissing) {
    PrintLine(kEmptyInput);
    return {};
  }
  auto dn = ldap::LdapLookupUser(email, **session);
  if (!dn) return std::unexpected(std::move(dn.error()));
  // An empty DN means no entry holds the address. This prints a line and counts as success, not as
  // an error.
  if (dn->empty()) {
    PrintLine(kNotValidEmail);
    return {};
  }
  auto found = worker(*dn, **session);
  if (!found) return std::unexpected(std::move(found.error()));
  // The none-found line comes after the header that the worker has already printed.
  if (found->empty()) PrintLine(noneFound);
  return {};
}

}  // namespace

std::expected<void, DirectoryError> ReturnPrefUserAccounts(std::string_view server, std::string_view user,
                                                           std::string_view password, std::string_view prefix,
                                                           std::string_view email, ldap::Notices& notices,
                                                           const ldap::ConnectOptions& options) {
  // Binds the prefix so that this worker takes the same (dn, session) arguments as
  // searchAllUserAccounts.
  auto worker = [prefix](std::string_view dn, Session& session) { return searchPrefUserAccounts(dn, prefix, session); };
  return ReportOnPerson(server, user, password, notices, prefix.empty() || email.empty(), email, worker,
                        kNoPrefixAccounts, options);
}

std::expected<void, DirectoryError> ReturnAllUserAccounts(std::string_view server, std::string_view user,
                                                          std::string_view password, std::string_view email,
                                                          ldap::Notices& notices, const ldap::ConnectOptions& options) {
  return ReportOnPerson(server, user, password, notices, email.empty(), email, searchAllUserAccounts, kNoGroups,
                        options);
}

std::expected<void, DirectoryError> ReturnAllAccounts(std::string_view server, std::string_view user,
                                                      std::string_view password, std::string_view prefix,
                                                      ldap::Notices& notices, const ldap::ConnectOptions& options) {
  auto session = ldap::Connect(server, user, password, notices, options);
  if (!session) return std::unexpected(std::move(session.error()));
  // There is no person to look up, so this report repeats ReportOnPerson's first steps directly
  // instead of calling it.
  if (prefix.empty()) {
    PrintLine(kEmptyInput);
    return {};
  }
  auto found = searchAllAccounts(prefix, **session);
  if (!found) return std::unexpected(std::move(found.error()));
  if (found->empty()) PrintLine(kNoGroups);
  return {};
}

}  // namespace tessarow::accounts
