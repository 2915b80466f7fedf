/*
 * Words the text report's account and member lines and prints each at once through base::PrintLine
 * rather than through a sink. AccountLine picks the form: without a prefix, it uses the group DN's
 * first component with its "CN=" relabelled. With a prefix, it uses the cn with that prefix
 * relabelled, or the DN when no cn is known. Member lines join the name, the address when shown,
 * and the via chain.
 */
#include "report/renderer.h"

#include "base/output.h"

namespace tessarow::report {
namespace {

constexpr std::string_view kRoleLabel = "Account, Role: ";
constexpr std::string_view kNoEmail = "No email";

}  // namespace

std::string GroupLine(std::string_view cn, std::string_view prefix) {
  // The first place where the prefix is followed by a space.
  size_t at = cn.find(prefix);
  // Example: for cn "AdminX Admin Web" and prefix "Admin", the match at 0 is followed by 'X', so
  // the search resumes and stops at 7, giving "AdminX Account, Role: Web".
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
  // Skipping the character after a backslash keeps an escaped comma inside the value:
  // "CN=a\,b,OU=x" gives "CN=a\,b".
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
  if (auto at = line.find("CN="); at != std::string::npos) line.replace(at, 3, kRoleLabel);
  return line;
}

std::string ViaText(std::span<const std::string_view> via) {
  std::string text;
  for (std::string_view name : via) {
    if (!text.empty()) text += " > ";
    text += name;
  }
  return text;
}

std::string ViaSuffix(std::span<const std::string_view> via) {
  if (via.empty()) return {};
  return " (via " + ViaText(via) + ")";
}

std::string AccountLine(const AccountRow& row) {
  if (row.prefix.empty()) return MemberOfLine(FirstDnComponent(row.groupDn));
  return row.group ? GroupLine(*row.group, row.prefix) : std::string(row.groupDn);
}

void TextRenderer::Line(std::string_view line) { base::PrintLine(line); }

void TextRenderer::Account(const AccountRow& row) {
  if (row.via.empty()) {
    base::PrintLine(AccountLine(row));
    return;
  }
  base::PrintLine(AccountLine(row) + ViaSuffix(row.via));
}

void TextRenderer::Member(const MemberRow& row) {
  // A hidden address gives an empty view and a missing one gives "No email"; an empty address is
  // treated as hidden.
  std::string_view email = !showEmail_ ? std::string_view() : row.email ? *row.email : kNoEmail;
  if (email.empty() && row.via.empty()) {
    base::PrintLine(row.name);
    return;
  }
  std::string line = row.name;
  if (!email.empty()) {
    line += ": ";
    line += email;
  }
  line += ViaSuffix(row.via);
  base::PrintLine(line);
}

}  // namespace tessarow::report
