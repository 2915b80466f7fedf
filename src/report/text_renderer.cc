/*
 * Turns the report events into plain-text lines and writes each to the sink the renderer was built
 * with. Begin stores the report kind and prefix that every later call reads to choose its wording,
 * so it must come first; the prefix is kept only as a view. The free helpers build the pieces of
 * those lines: role headings, group lines, DN components and via chains.
 */
#include "report/text_renderer.h"

namespace tessarow::report {
namespace {

constexpr std::string_view kRoleLabel = "Account, Role: ";
constexpr std::string_view kNoEmail = "No email";
constexpr std::string_view kEmptyInput = "Empty Input";
constexpr std::string_view kEmptyAccount = "Empty account.";
constexpr std::string_view kNotValidEmail = "Not a valid email";
constexpr std::string_view kNoPrefixAccounts = "No accounts found with this email and group prefix.";
constexpr std::string_view kNoGroups = "No groups found.";
constexpr std::string_view kAllUserHeader = "All accounts under this user: ";

}  // namespace

void TextRenderer::Begin(Report report, std::string_view prefix) {
  report_ = report;
  prefix_ = prefix;
}

// The membership report names the missing input as an account; every other report reports plain
// empty input.
void TextRenderer::InputMissing() { out_.Line(report_ == Report::kRoleMembers ? kEmptyAccount : kEmptyInput); }

void TextRenderer::PersonUnknown() { out_.Line(kNotValidEmail); }

void TextRenderer::ListBegins() {
  switch (report_) {
    case Report::kGroups: out_.Line("All " + std::string(prefix_) + " accounts. "); return;
    case Report::kPersonsGroupsOfPrefix: out_.Line(std::string(prefix_) + " accounts under this user: "); return;
    case Report::kPersonsGroups: out_.Line(kAllUserHeader); return;
    // The membership report has no list heading, since each of its role groups carries its own.
    case Report::kRoleMembers: return;
  }
}

void TextRenderer::Account(const AccountRow& row) {
  std::string line;
  // The all-groups report has no prefix to relabel, so it works from the group DN.
  if (report_ == Report::kPersonsGroups) {
    line = MemberOfLine(FirstDnComponent(row.groupDn));
  } else {
    line = row.group ? GroupLine(*row.group, prefix_) : std::string(row.groupDn);
  }
  if (!row.via.empty()) line += ViaSuffix(row.via);
  out_.Line(line);
}

void TextRenderer::RoleBegins(const RoleGroup& group) { out_.Line(RoleHeading(group, prefix_) + ": "); }

void TextRenderer::Member(const MemberRow& row) {
  std::string_view email = !showEmail_ ? std::string_view() : row.email ? *row.email : kNoEmail;
  if (email.empty() && row.via.empty()) {
    out_.Line(row.name);
    return;
  }
  std::string line(row.name);
  if (!email.empty()) {
    line += ": ";
    line += email;
  }
  line += ViaSuffix(row.via);
  out_.Line(line);
}

// An empty line closes each role group's block.
void TextRenderer::RoleEnds() { out_.Line(""); }

void TextRenderer::NoneFound() { out_.Line(report_ == Report::kPersonsGroupsOfPrefix ? kNoPrefixAccounts : kNoGroups); }

std::string RoleHeading(const RoleGroup& group, std::string_view prefix) {
  return group.group ? RoleOf(*group.group, prefix) : std::string(group.groupDn);
}

std::string RoleOf(std::string_view cn, std::string_view prefix) {
  std::string target = std::string(prefix) + " ";
  std::string role;
  size_t from = 0;
  // Example: for cn "Admin Web Admin Db" and prefix "Admin", the matches at 0 and 10 keep "" and
  // "Web ", then the tail "Db" follows, giving "Web Db".
  for (size_t at; (at = cn.find(target, from)) != std::string_view::npos; from = at + target.size()) {
    role += cn.substr(from, at - from);
  }
  role += cn.substr(from);
  return role;
}

std::string ViaText(std::span<const std::string_view> via) {
  std::string text;
  for (std::string_view name : via) {
    // Names are joined by " > ", so {"A", "B"} gives "A > B"; an empty leading name adds no
    // separator.
    if (!text.empty()) text += " > ";
    text += name;
  }
  return text;
}

std::string ViaSuffix(std::span<const std::string_view> via) {
  if (via.empty()) return {};
  return " (via " + ViaText(via) + ")";
}

std::string GroupLine(std::string_view cn, std::string_view prefix) {
  // The first place where the prefix is followed by a space.
  size_t at = cn.find(prefix);
  // A match at the very end of the cn has no space after it and is passed over, like one followed
  // by another character.
  while (at != std::string_view::npos && (at + prefix.size() >= cn.size() || cn[at + prefix.size()] != ' ')) {
    at = cn.find(prefix, at + 1);
  }
  if (at == std::string_view::npos) return std::string(cn);
  std::string line;
  line.reserve(cn.size() + kRoleLabel.size());
  line.append(cn.substr(0, at));
  line.append(kRoleLabel);
  line.append(cn.substr(at + prefix.size() + 1));
  return line;
}

std::string_view FirstDnComponent(std::string_view dn) {
  for (size_t i = 0; i < dn.size(); ++i) {
    if (dn[i] == '\\')
      ++i;  // the escaped character (or first hex digit) is part of the value
    else if (dn[i] == ',')
      return dn.substr(0, i);
  }
  return dn;
}

std::string MemberOfLine(std::string_view component) {
  std::string line(component);
  // Only the first "CN=" is replaced, so "CN=Ops Web" becomes "Account, Role: Ops Web".
  if (auto at = line.find("CN="); at != std::string::npos) line.replace(at, 3, kRoleLabel);
  return line;
}

}  // namespace tessarow::report
