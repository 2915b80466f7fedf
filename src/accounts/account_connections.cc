#include "accounts/account_connections.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "base/output.h"

namespace accounts {
namespace {

using ldapconnect::LdapMap;
using ldapconnect::Session;
using tessarow::PrintLine;

constexpr std::string_view kRoleLabel = "Account, Role: ";
constexpr std::string_view kEmptyInput = "Empty Input";
constexpr std::string_view kNotValidEmail = "Not a valid email";
constexpr std::string_view kNoPrefixAccounts = "No accounts found with this email and group prefix.";
constexpr std::string_view kNoGroups = "No groups found.";
constexpr std::string_view kAllUserHeader = "All accounts under this user: ";

// Sessions are never closed or unbound: each stays open until the process
// ends. Held by a container that is itself never destroyed.
Session& KeepOpen(std::unique_ptr<Session> session) {
  static auto* open = new std::vector<std::unique_ptr<Session>>();
  open->push_back(std::move(session));
  return *open->back();
}

// One entry of a search result, named by its first cn, or by its DN when it
// has none.
struct Entry {
  std::string_view dn;
  ldapconnect::AttributeMap attributes;
  std::string_view name;
  bool hasCn;
};

// The result's entries in byte order of name, then DN: the map has no order,
// and two runs over the same directory should print the same report.
std::vector<Entry> InReportOrder(const LdapMap& result) {
  std::vector<Entry> entries;
  entries.reserve(result.size());
  for (ldapconnect::Entry entry : result) {
    ldapconnect::Values cn = entry.attributes.Find("cn");
    entries.push_back({entry.dn, entry.attributes, cn.empty() ? entry.dn : cn.front(), !cn.empty()});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return std::tie(a.name, a.dn) < std::tie(b.name, b.dn); });
  return entries;
}

// The line of a group entry: its cn rewritten, or its DN as it stands.
std::string EntryLine(const Entry& entry, std::string_view prefix) {
  return entry.hasCn ? GroupLine(entry.name, prefix) : std::string(entry.dn);
}

// (&(objectClass=group)(cn=<prefix>*)) with the prefix escaped.
LdapMap FindGroups(std::string_view prefix, Session& session) {
  static const std::vector<std::string> kAttributes = {"cn", "member"};
  std::string filter = "(&(objectClass=group)(cn=" + ldapconnect::EscapeFilterValue(prefix) + "*))";
  return ldapconnect::LdapFindMap(filter, kAttributes, session);
}

}  // namespace

std::string GroupLine(std::string_view cn, std::string_view prefix) {
  std::string target = std::string(prefix) + " ";
  std::string line(cn);
  if (auto at = line.find(target); at != std::string::npos) line.replace(at, target.size(), kRoleLabel);
  return line;
}

std::string_view FirstDnComponent(std::string_view dn) {
  for (size_t i = 0; i < dn.size(); ++i) {
    if (dn[i] == '\\') ++i;  // the escaped character (or first hex digit) is part of the value
    else if (dn[i] == ',') return dn.substr(0, i);
  }
  return dn;
}

std::string MemberOfLine(std::string_view component) {
  std::string line(component);
  if (auto at = line.find("CN="); at != std::string::npos) line.replace(at, 3, kRoleLabel);
  return line;
}

std::vector<std::string> searchPrefUserAccounts(std::string_view dn, std::string_view prefix, Session& session) {
  LdapMap groups = FindGroups(prefix, session);
  PrintLine(std::string(prefix) + " accounts under this user: ");
  std::vector<std::string> found;
  for (const Entry& group : InReportOrder(groups)) {
    for (std::string_view member : group.attributes.Find("member")) {
      if (member != dn) continue;
      found.emplace_back(group.name);
      PrintLine(EntryLine(group, prefix));
    }
  }
  return found;
}

std::vector<std::string> searchAllUserAccounts(std::string_view dn, Session& session) {
  static const std::vector<std::string> kAttributes = {"cn", "memberOf"};
  std::string filter = "(&(objectClass=user)(distinguishedName=" + ldapconnect::EscapeFilterValue(dn) + "))";
  LdapMap people = ldapconnect::LdapFindMap(filter, kAttributes, session);
  PrintLine(kAllUserHeader);
  std::vector<std::string> found;
  for (const Entry& person : InReportOrder(people)) {
    for (std::string_view group : person.attributes.Find("memberOf")) {
      std::string_view component = FirstDnComponent(group);
      found.emplace_back(component);
      PrintLine(MemberOfLine(component));
    }
  }
  return found;
}

std::vector<std::string> searchAllAccounts(std::string_view prefix, Session& session) {
  LdapMap groups = FindGroups(prefix, session);
  PrintLine("All " + std::string(prefix) + " accounts. ");
  std::vector<std::string> found;
  for (const Entry& group : InReportOrder(groups)) {
    found.emplace_back(group.name);
    PrintLine(EntryLine(group, prefix));
  }
  return found;
}

void ReturnPrefUserAccounts(std::string_view server, std::string_view user, std::string_view password,
                            std::string_view prefix, std::string_view email) {
  Session& session = KeepOpen(ldapconnect::Connect(server, user, password));
  if (prefix.empty() || email.empty()) return PrintLine(kEmptyInput);
  std::string dn = ldapconnect::LdapLookupUser(email, session);
  if (dn.empty()) return PrintLine(kNotValidEmail);
  if (searchPrefUserAccounts(dn, prefix, session).empty()) PrintLine(kNoPrefixAccounts);
}

void ReturnAllUserAccounts(std::string_view server, std::string_view user, std::string_view password,
                           std::string_view email) {
  Session& session = KeepOpen(ldapconnect::Connect(server, user, password));
  if (email.empty()) return PrintLine(kEmptyInput);
  std::string dn = ldapconnect::LdapLookupUser(email, session);
  if (dn.empty()) return PrintLine(kNotValidEmail);
  if (searchAllUserAccounts(dn, session).empty()) PrintLine(kNoGroups);
}

void ReturnAllAccounts(std::string_view server, std::string_view user, std::string_view password,
                       std::string_view prefix) {
  Session& session = KeepOpen(ldapconnect::Connect(server, user, password));
  if (prefix.empty()) return PrintLine(kEmptyInput);
  if (searchAllAccounts(prefix, session).empty()) PrintLine(kNoGroups);
}

}  // namespace accounts
