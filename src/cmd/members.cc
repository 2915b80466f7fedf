#include "cmd/commands.h"

#include "base/output.h"
#include "cmd/directory_notices.h"
#include "cmd/group_prefixes.h"
#include "cmd/settings_gate.h"
#include "members/member_connections.h"
#include "terminal/status_line.h"

namespace tessarow::cmd {
namespace {

std::expected<void, cli::Error> RunMembers(cli::Command& command, std::span<const std::string> /*args*/) {
  const auto [user, password, server] = readCredentials();
  const int lookupWindow = readLookupWindow();
  const ldap::ConnectOptions connect{.waitLimit = readWaitLimit()};
  const std::string account = command.GetString("aws");
  const bool showEmail = command.GetBool("email");
  const bool divvy = command.GetBool("divvy");

  ldap::Notices& notices = TerminalNotices();
  auto status = StatusLine::Start();
  base::PrintLine("");
  // The membership report's prefixes end in a space: "AWS SSO " and the
  // account number, and "WW DivvyCloud ".
  if (!account.empty()) {
    std::string prefix = std::string(kAwsGroups) + " " + account;
    ExitOnFailure(members::ReturnAllMembers(server, user, password, prefix, showEmail, notices, lookupWindow, connect));
  }
  if (divvy) {
    std::string prefix = std::string(kDivvyGroups) + " ";
    ExitOnFailure(members::ReturnAllMembers(server, user, password, prefix, showEmail, notices, lookupWindow, connect));
  }
  if (account.empty() && !divvy) {
    base::PrintLine("Please input an account flag. You can run tessarow members -h for all valid flags.");
  }
  base::PrintLine("");
  return {};
}

cli::Command MembersCommand() {
  return cli::Command{
      .use = "members",
      .shortDesc = "Query member and role information from LDAP for certain accounts",
      .longDesc =
          "\n"
          "\t\tThe members command queries information from LDAP\n"
          "\t\tregarding members and roles for specific accounts. \n"
          "\t\tThe different flags specify which information you can \n"
          "\t\tpull. Here are some example commands you can input:\n"
          "\t\t\t\t\n"
          "\t\ttessarow members -a \"account number\" [all roles and users under that role for inputed AWS account]\n"
          "\t\ttessarow members -d -e [all roles and users under that role for DivvyCloud roles]\n"
          "\n"
          "\t\tUse the tessarow members -h command for more information on the flags.\n"
          "\t",
      .run = RunMembers,
  };
}

}  // namespace

void AddMembersCommand(cli::Command& root) {
  cli::Command& members = cli::AddCommand(root, MembersCommand());
  members.AddFlag(cli::StringFlag("aws", 'a', "", "Query roles and members AWS accounts [input account number]"));
  members.AddFlag(cli::BoolFlag("divvy", 'd', "Query roles and members for DivvyCloud accounts [no input]"));
  members.AddFlag(cli::BoolFlag("email", 'e', "View members name and email [no input]"));
}

}  // namespace tessarow::cmd
