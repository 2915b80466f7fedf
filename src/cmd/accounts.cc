/*
 * Runs the accounts command: which account groups a person (-e) belongs to, or which AWS or
 * DivvyCloud accounts exist. RunAccounts reads the output format, credentials, wait limit and
 * flags, then takes the text path or the data path. The text path opens a separate directory
 * session for each report it runs. The data path opens one session and writes rows through a
 * renderer chosen by table. Directory failures and empty selections end the process; only a bad
 * format is returned as a cli::Error.
 */
#include "accounts/account_reports.h"
#include "base/output.h"
#include "cmd/commands.h"
#include "cmd/directory_notices.h"
#include "cmd/report_format.h"
#include "cmd/settings_gate.h"
#include "report/group_name.h"
#include "report/line_sink.h"
#include "report/text_renderer.h"
#include "terminal/status_line.h"

namespace tessarow::cmd {
namespace {

// Printed in the text report, and used as the exit message when the data path has nothing to
// report.
constexpr std::string_view kNoFlag = "Please input a flag. You can run tessarow accounts -h for all valid flags. ";

// The text report: an empty line, each report selected with a session
// of its own, an empty line.
void RunTextReports(const ldap::Login& login, const std::string& email, bool aws, bool divvy,
                    const accounts::Nesting& nesting) {
  // Report lines go to standard output through the text renderer; the empty lines around them come
  // from base::PrintLine.
  report::StandardOutput standardOutput;
  report::TextRenderer out(standardOutput);
  using report::kAwsGroups, report::kDivvyGroups;
  base::PrintLine("");
  if (!email.empty()) {
    // -a and -d each run their own report, so giving both prints both. With neither flag, every
    // account group of the person is reported.
    if (aws) ExitOnFailure(accounts::ReturnPrefUserAccounts(OpenDirectory(login), kAwsGroups, email, out, nesting));
    if (divvy) ExitOnFailure(accounts::ReturnPrefUserAccounts(OpenDirectory(login), kDivvyGroups, email, out, nesting));
    if (!aws && !divvy) ExitOnFailure(accounts::ReturnAllUserAccounts(OpenDirectory(login), email, out, nesting));
  } else {
    if (aws) ExitOnFailure(accounts::ReturnAllAccounts(OpenDirectory(login), kAwsGroups, out));
    if (divvy) ExitOnFailure(accounts::ReturnAllAccounts(OpenDirectory(login), kDivvyGroups, out));
    // Without -e and without a flag, only the notice is printed between the empty lines, and the
    // run still returns success.
    if (!aws && !divvy) base::PrintLine(kNoFlag);
  }
  base::PrintLine("");
}

// The same facts as rows, in one session.
void RunDataReports(Format format, const ldap::Login& login, const std::string& email, bool aws, bool divvy,
                    const accounts::Nesting& nesting) {
  // The data path has no way to print a notice among its rows, so an empty selection ends the run
  // instead.
  if (email.empty() && !aws && !divvy) ExitWithoutRows(kNoFlag);
  std::vector<std::string_view> prefixes;
  if (aws) prefixes.push_back(report::kAwsGroups);
  if (divvy) prefixes.push_back(report::kDivvyGroups);
  // For example, with no -e the table is kAccounts; with -e alone it is kPersonGroups; with -e and
  // -a it is kPersonAccounts.
  const report::Table table = email.empty()      ? report::Table::kAccounts
                              : prefixes.empty() ? report::Table::kPersonGroups
                                                 : report::Table::kPersonAccounts;
  // Only the reports on a person follow nested groups.
  std::unique_ptr<report::Renderer> out = MakeDataRenderer(format, table, nesting.nested && !email.empty());
  ldap::Directory& directory = OpenDirectory(login);
  if (email.empty()) {
    // Without an email, the prefixes come only from -a and -d.
    ExitOnFailure(accounts::AccountRows(directory, prefixes, *out));
    return;
  }
  auto found = prefixes.empty() ? accounts::PersonGroupRows(directory, email, *out, nesting)
                                : accounts::PersonAccountRows(directory, prefixes, email, *out, nesting);
  // found carries a bool: an error is re-wrapped into the void form that ExitOnFailure takes, and
  // false means the email matched nobody.
  if (!found) ExitOnFailure(std::unexpected(std::move(found.error())));
  if (!*found) ExitWithoutRows("Not a valid email: " + email);
}

std::expected<void, cli::Error> RunAccounts(cli::Command& command, std::span<const std::string> /*args*/) {
  auto format = ReadFormat(command);
  if (!format) return std::unexpected(std::move(format.error()));
  const auto [user, password, server] = readCredentials();
  const ldap::Login login{
      .server = server, .user = user, .password = password, .options = {.waitLimit = readWaitLimit()}};
  const std::string email = command.GetString("email");
  const bool aws = command.GetBool("aws");
  const bool divvy = command.GetBool("divvy");
  // ldapwindow is read only where it is used, so a run without --nested
  // never stops on it.
  const bool nested = command.GetBool("nested");
  // Without --nested the window is fixed at 1 and the setting is never read.
  const accounts::Nesting nesting{.nested = nested, .lookupWindow = nested ? readLookupWindow() : 1};

  // The status line lives in this local until RunAccounts returns, so it covers both the text path
  // and the data path.
  auto status = terminal::StatusLine::Start();
  if (*format == Format::kText) {
    RunTextReports(login, email, aws, divvy, nesting);
  } else {
    RunDataReports(*format, login, email, aws, divvy, nesting);
  }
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

// --nested has no shorthand (0), so it appears in help only as "--nested".
void AddAccountsCommand(cli::Command& root) {
  cli::Command& accounts = cli::AddCommand(root, AccountsCommand());
  accounts.AddFlag(cli::StringFlag("email", 'e', "", "Email of user to query account info [input email]"));
  accounts.AddFlag(cli::BoolFlag("aws", 'a', "Query AWS accounts [no input]"));
  accounts.AddFlag(cli::BoolFlag("divvy", 'd', "Query DivvyCloud roles [no input]"));
  accounts.AddFlag(cli::BoolFlag("nested", 0, "With -e, include groups reached through nested groups [no input]"));
  accounts.AddFlag(OutputFlag());
}

}  // namespace tessarow::cmd
