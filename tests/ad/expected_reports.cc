/*
 * Computes the text each tessarow report must print by searching the test domain and applying the
 * report rules to the answers. The constructor loads every user entry's name and mail into users_
 * once. Groups caches each prefix's sorted group entries in groups_, so AllAccounts,
 * PersonsAccounts and Members share one search per prefix. PersonsAccounts and PersonsGroups first
 * resolve the address to a DN and print "Not a valid email" when none is found.
 * ExpectReportsWithEachBindName runs the tool and compares its output with these strings.
 */
#include "ad/expected_reports.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ad_reports {
namespace {

using testing_support::DirectoryAnswer;
using testing_support::DirectoryEntry;

constexpr std::string_view kRoleLabel = "Account, Role: ";

// RFC 4515 assertion value.
std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\5C"; break;
      case '*': out += "\\2A"; break;
      case '(': out += "\\28"; break;
      case ')': out += "\\29"; break;
      case '\0': out += "\\00"; break;
      default: out += c;
    }
  }
  return out;
}

// An entry without the attribute yields "", so it sorts before every named group.
std::string First(const std::vector<std::string>& values) { return values.empty() ? "" : values.front(); }

// The first occurrence of `prefix` and a space becomes the role label.
std::string AccountLine(const std::string& cn, const std::string& prefix) {
  std::string line = cn;
  // Only the first match is replaced: with prefix "AWS SSO", "AWS SSO 123456789012 Admin" becomes
  // "Account, Role: 123456789012 Admin". A cn without the prefix and a space stays whole.
  if (size_t at = line.find(prefix + " "); at != std::string::npos) line.replace(at, prefix.size() + 1, kRoleLabel);
  return line + "\n";
}

// "Doe, Jane" shows as " Jane Doe"; a name without a comma as it is.
std::string DisplayName(const std::string& name) {
  size_t comma = name.find(',');
  // Two or more commas also leave the name unchanged. With one comma, "Doe, Jane" gives " Jane" +
  // " " + "Doe", keeping the leading space.
  if (comma == std::string::npos || name.find(',', comma + 1) != std::string::npos) return name;
  return name.substr(comma + 1) + " " + name.substr(0, comma);
}

// The first RDN of a DN, escapes and all.
std::string FirstRdn(const std::string& dn) {
  for (size_t i = 0; i < dn.size(); ++i) {
    // Skipping the character after a backslash keeps an escaped comma inside the RDN: "CN=Hara\,
    // Kim,OU=..." yields "CN=Hara\, Kim".
    if (dn[i] == '\\') ++i;
    else if (dn[i] == ',') return dn.substr(0, i);
  }
  return dn;
}

}  // namespace

ExpectedReports::ExpectedReports(const testing_support::AdDomain& domain, int port, std::string user)
    : domain_(domain), port_(port), user_(std::move(user)) {
  for (const DirectoryEntry& entry : Search("(objectClass=user)", {"name", "mail"}).entries) {
    std::vector<std::string>& values = users_[entry.dn];
    // Values are kept in the order sent. Members reads values[1] as the mail only when there are
    // exactly two.
    for (const auto& [name, value] : entry.attributes) values.push_back(value);
  }
}

DirectoryAnswer ExpectedReports::Search(const std::string& filter, const std::vector<std::string>& attributes) const {
  return testing_support::Search(domain_, port_, user_, filter, attributes);
}

const std::vector<DirectoryEntry>& ExpectedReports::Groups(const std::string& prefix) const {
  // The empty vector is inserted only on first use. An empty search result is cached too, so a
  // prefix is searched once per object.
  auto [cached, added] = groups_.try_emplace(prefix);
  if (added) {
    cached->second = Search("(&(objectClass=group)(cn=" + Escape(prefix) + "*))", {"cn", "member"}).entries;
    // Sorting by cn, with ties broken by DN, fixes the order however the server paged its answer.
    std::sort(cached->second.begin(), cached->second.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
      return std::pair(First(a.Values("cn")), a.dn) < std::pair(First(b.Values("cn")), b.dn);
    });
  }
  return cached->second;
}

std::string ExpectedReports::PersonDn(const std::string& email) const {
  // The first entry carrying a distinguishedName wins. The server matches mail without regard to
  // case.
  for (const DirectoryEntry& entry : Search("(mail=" + Escape(email) + ")", {"distinguishedName"}).entries) {
    if (auto dn = entry.Values("distinguishedName"); !dn.empty()) return dn.front();
  }
  return "";
}

std::string ExpectedReports::AllAccounts(const std::string& prefix) const {
  std::string out = "All " + prefix + " accounts. \n";
  const std::vector<DirectoryEntry>& groups = Groups(prefix);
  for (const DirectoryEntry& group : groups) out += AccountLine(First(group.Values("cn")), prefix);
  return groups.empty() ? out + "No groups found.\n" : out;
}

std::string ExpectedReports::PersonsAccounts(const std::string& email, const std::string& prefix) const {
  std::string dn = PersonDn(email);
  if (dn.empty()) return "Not a valid email\n";
  std::string out = prefix + " accounts under this user: \n";
  bool found = false;
  for (const DirectoryEntry& group : Groups(prefix)) {
    for (const std::string& member : group.Values("member")) {
      // The comparison is exact, and every matching member value adds a line.
      if (member != dn) continue;
      out += AccountLine(First(group.Values("cn")), prefix);
      found = true;
    }
  }
  return found ? out : out + "No accounts found with this email and group prefix.\n";
}

std::string ExpectedReports::PersonsGroups(const std::string& email) const {
  std::string dn = PersonDn(email);
  if (dn.empty()) return "Not a valid email\n";
  std::string out = "All accounts under this user: \n";
  bool found = false;
  for (const DirectoryEntry& person :
       Search("(&(objectClass=user)(distinguishedName=" + Escape(dn) + "))", {"cn", "memberOf"}).entries) {
    for (const std::string& group : person.Values("memberOf")) {
      std::string line = FirstRdn(group);
      // "CN=Finance Readers" becomes "Account, Role: Finance Readers". Escapes stay, so "R\+D"
      // keeps its backslash.
      if (size_t at = line.find("CN="); at != std::string::npos) line.replace(at, 3, kRoleLabel);
      out += line + "\n";
      found = true;
    }
  }
  return found ? out : out + "No groups found.\n";
}

std::string ExpectedReports::Members(const std::string& prefix, bool showEmail) const {
  const std::vector<DirectoryEntry>& groups = Groups(prefix);
  if (groups.empty()) return "No groups found.\n";
  std::string out;
  for (const DirectoryEntry& group : groups) {
    // Every occurrence of the prefix and a space goes from the role.
    const std::string cn = First(group.Values("cn")), removed = prefix + " ";
    std::string role;
    size_t from = 0;
    // Every occurrence is cut: prefix "AWS SSO 123" turns "AWS SSO 123 Admin" into "Admin".
    for (size_t at; (at = cn.find(removed, from)) != std::string::npos; from = at + removed.size()) {
      role += cn.substr(from, at - from);
    }
    role += cn.substr(from);
    out += role + ": \n";
    for (const std::string& member : group.Values("member")) {
      auto user = users_.find(member);
      // Members that are not users, such as contacts or groups, print their DN.
      if (user == users_.end() || user->second.empty()) {
        // No user: the DN stands for the name.
        out += member + (showEmail ? ": No email" : "") + "\n";
        continue;
      }
      const std::vector<std::string>& values = user->second;
      std::string email = values.size() == 2 ? values[1] : "No email";
      out += DisplayName(values.front()) + (showEmail ? ": " + email : "") + "\n";
    }
    out += "\n";
  }
  return out;
}

void ExpectReportsWithEachBindName(const testing_support::AdDomain& domain, int port,
                                   const std::vector<ReportCase>& cases) {
  // Every case is rerun under each bind name, so the runs number names × cases.
  for (const std::string& user : domain.BindNames()) {
    for (const ReportCase& c : cases) {
      testing_support::ProcessResult result = domain.Run(c.args, port, user);
      std::string label = testing::PrintToString(c.args) + " on port " + std::to_string(port) + " as " + user;
      // The command frames its reports with one empty line before and after.
      EXPECT_EQ(result.out, "\n" + c.reports + "\n") << label;
      EXPECT_EQ(result.err, "") << label;
      EXPECT_EQ(result.status, 0) << label;
    }
  }
}

}  // namespace ad_reports
