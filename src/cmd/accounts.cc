#include "cmd/commands.h"

#include "accounts/account_connections.h"
#include "base/output.h"
#include "cmd/directory_notices.h"
#include "cmd/group_prefixes.h"
#include "cmd/settings_gate.h"
#include "terminal/status_line.h"

namespace tessarow::cmd {
namespace {

std::expected<void, cli::Error> RunAccounts(cli::Command& command, std::span<const std::string> /*args*/) {
  const auto [user, password, server] = readCredentials();
  const ldap::ConnectOptions connect{.waitLimit = readWaitLimit()};
  const std::string email = command.GetString("email");
  const bool aws = command.GetBool("aws");
  const bool divvy = command.GetBool("divvy");

  ldap::Notices& notices = TerminalNotices();
  auto status = StatusLine::Start();
  base::PrintLine("");
  if (!email.empty()) {
    if (aws)
      ExitOnFailure(accounts::ReturnPrefUserAccounts(server, user, password, kAwsGroups, email, notices, connect));
    if (divvy)
      ExitOnFailure(accounts::ReturnPrefUserAccounts(server, user, password, kDivvyGroups, email, notices, connect));
    if (!aws && !divvy) ExitOnFailure(accounts::ReturnAllUserAccounts(server, user, password, email, notices, connect));
  } else {
    if (aws) ExitOnFailure(accounts::ReturnAllAccounts(server, user, password, kAwsGroups, notices, connect));
    if (divvy) ExitOnFailure(accounts::ReturnAllAccounts(server, user, password, kDivvyGroups, notices, connect));
    if (!aws && !divvy) {
      base::PrintLine("Please input a flag. You can run tessarow accounts -h for all valid flags. ");
    }
  }
  base::PrintLine("");
  return {};
}

cli::Command AccountsCommand() {
  return cli::Command{
      .use = "accounts",
      .shortDesc = "Query account information from LDAP",
      .longDesc =
          "\n"
          "\t\tThe accounts command queries information from LDAP\n"
          "\t\tregarding specific user and accounts information. \n"
          "\t\tThe different flags specify which information you can \n"
          "\t\tpull. Here are some example commands you can input:\n"
          "\t\t\t\t\n"
          "\t\ttessarow accounts -e \"email\" -a [all aws accounts and roles for inputed user]\n"
          "\t\ttessarow accounts -d [all DivvyCloud roles]\n"
          "\t\ttessarow accounts -e \"email\" [all accounts under inputed user]\n"
          "\t\n"
          "\t\tUse the tessarow accounts -h command for more information on the flags.\n"
          "\t",
      .run = RunAccounts,
  };
}

}  // namespace

void AddAccountsCommand(cli::Command& root) {
  cli::Command& accounts = cli::AddCommand(root, AccountsCommand());
  accounts.AddFlag(cli::StringFlag("email", 'e', "", "Email of user to query account info [input email]"));
  accounts.AddFlag(cli::BoolFlag("aws", 'a', "Query AWS accounts [no input]"));
  accounts.AddFlag(cli::BoolFlag("divvy", 'd', "Query DivvyCloud roles [no input]"));
}

}  // namespace tessarow::cmd
