/*
 * Lists the members of each group whose cn starts with a prefix, printing each group's role and
 * its members' names (optionally with mail), and returns the groups. ReturnAllMembers connects and
 * hands a non-empty prefix to searchAllMembers. That function finds the groups, walks them in cn
 * order, fetches each group's member values and feeds them to one NameLookups. The `list` lambda
 * and the `listed` counter keep the order: a group's members are always added to the look-ups
 * before that group's results are drawn with Next, one Next per member.
 */
#include "members/member_connections.h"

#include "base/output.h"
#include "ldap/group_members.h"

namespace tessarow::members {
namespace {

using base::PrintLine;
using ldap::DirectoryError;
using ldap::Session;

constexpr std::string_view kNoEmail = "No email";
constexpr std::string_view kEmptyAccount = "Empty account.";
constexpr std::string_view kNoGroups = "No groups found.";

}  // namespace

// Swaps a name with exactly one comma: "Doe,Jane" gives "Jane Doe". A name with no comma or with
// two or more is returned unchanged.
std::string DisplayName(std::string_view name) {
  size_t comma = name.find(',');
  if (comma == std::string_view::npos || name.find(',', comma + 1) != std::string_view::npos) return std::string(name);
  std::string display(name.substr(comma + 1));
  display += ' ';
  display += name.substr(0, comma);
  return display;
}

// Removes every occurrence of the prefix followed by a space: cn "Team Admins" with prefix "Team"
// finds "Team " at 0, appends the empty text before it, then the rest, giving "Admins".
std::string RoleOf(std::string_view cn, std::string_view prefix) {
  std::string target = std::string(prefix) + " ";
  std::string role;
  size_t from = 0;
  for (size_t at; (at = cn.find(target, from)) != std::string_view::npos; from = at + target.size()) {
    role += cn.substr(from, at - from);
  }
  role += cn.substr(from);
  return role;
}

void printName(std::string_view name, std::string_view email) {
  std::string line = DisplayName(name);
  if (!email.empty()) {
    line += ": ";
    line += email;
  }
  PrintLine(line);
}

std::expected<std::vector<LdapGroup>, DirectoryError> searchAllMembers(std::string_view prefix, Session& session,
                                                                       bool showEmail, int lookupWindow) {
  static const std::vector<std::string> kGroupAttributes = {"cn", "member"};
  static const std::vector<std::string> kNameAndMail = {"name", "mail"};
  // The prefix is escaped, so its characters match literally and only the trailing `*` acts as a
  // wildcard.
  std::string filter = "(&(objectClass=group)(cn=" + ldap::EscapeFilterValue(prefix) + "*))";
  auto result = ldap::LdapFindMap(filter, kGroupAttributes, session);
  if (!result) return std::unexpected(std::move(result.error()));

  const std::vector<ldap::NamedEntry> entries = ldap::InNameOrder(*result, "cn");
  // With a wide window the look-ups of the groups that follow go out while
  // this group's are answered, as long as their members need no search of
  // their own: the requests stay those of one at a time, in the same order.
  // (Refilling the window at every group cost about 2 round trips a group.)
  ldap::NameLookups lookups(kNameAndMail, session, lookupWindow);
  std::vector<ldap::RangedValues> members(entries.size());
  size_t listed = 0;  // groups whose members have been handed to `lookups`
  auto list = [&]() -> std::expected<void, DirectoryError> {
    const ldap::NamedEntry& found = entries[listed];
    auto values = ldap::LdapGroupMembers(found.dn, found.attributes, session);
    if (!values) return std::unexpected(std::move(values.error()));
    members[listed] = std::move(*values);
    lookups.Add(members[listed].values);
    ++listed;
    return {};
  };

  std::vector<LdapGroup> groups;
  for (size_t index = 0; index < entries.size(); ++index) {
    const ldap::NamedEntry& found = entries[index];
    LdapGroup group{.role = found.named() ? RoleOf(found.name, prefix) : std::string(found.dn), .groupMember = {}};
    PrintLine(group.role + ": ");
    // Only a group not already listed ahead by the loop below is listed here.
    if (listed == index) {
      if (auto fetched = list(); !fetched) return std::unexpected(std::move(fetched.error()));
    }
    // Stops at the first group whose member values came back in slices, since listing it would
    // send a search of its own ahead of this group's look-ups.
    while (lookups.wide() && listed < entries.size() &&
           !ldap::SlicesMissing(entries[listed].attributes, ldap::kGroupMember)) {
      if (auto fetched = list(); !fetched) return std::unexpected(std::move(fetched.error()));
    }
    ldap::Notices& notices = session.notices();
    const size_t total = members[index].values.size();
    size_t done = 0;
    notices.Progress(ldap::Notices::Stage::kMembers, group.role, done, total);
    for (std::string_view member : members[index].values) {
      auto looked = lookups.Next();
      if (!looked) return std::unexpected(std::move(looked.error()));
      notices.Progress(ldap::Notices::Stage::kMembers, group.role, ++done, total);
      const std::vector<std::string>& values = *looked;
      if (values.empty()) {
        // Not a user under the search base (a nested group, a contact, a
        // dangling value): the DN itself stands for the name.
        group.groupMember.emplace_back(member);
        PrintLine(showEmail ? std::string(member) + ": " + std::string(kNoEmail) : std::string(member));
        continue;
      }
      // A user's result holds the name and then the mail; with a single value the user has no
      // mail.
      std::string_view email = values.size() == 2 ? std::string_view(values[1]) : kNoEmail;
      group.groupMember.push_back(values.front());
      printName(values.front(), showEmail ? email : std::string_view());
    }
    PrintLine("");
    groups.push_back(std::move(group));
  }
  return groups;
}

std::expected<void, DirectoryError> ReturnAllMembers(std::string_view server, std::string_view user,
                                                     std::string_view password, std::string_view prefix, bool showEmail,
                                                     ldap::Notices& notices, int lookupWindow,
                                                     const ldap::ConnectOptions& options) {
  auto session = ldap::Connect(server, user, password, notices, options);
  if (!session) return std::unexpected(std::move(session.error()));
  // Checked after connecting, so an empty prefix still needs a working connection; it would
  // otherwise match every group.
  if (prefix.empty()) {
    PrintLine(kEmptyAccount);
    return {};
  }
  auto groups = searchAllMembers(prefix, **session, showEmail, lookupWindow);
  if (!groups) return std::unexpected(std::move(groups.error()));
  // Finding no group is not an error: the message is printed and success returned.
  if (groups->empty()) PrintLine(kNoGroups);
  return {};
}

}  // namespace tessarow::members
