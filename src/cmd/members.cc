/*
 * Runs the members command: lists the role groups of one AWS account (-a) and/or of DivvyCloud
 * (-d), with their members. It builds group-name prefixes from the flags, then takes the data path
 * or the text path. The data path writes rows for all prefixes through one session and a table
 * renderer. The text path prints a report per prefix, each with a session of its own.
 * Member-lookup progress goes to the status line through TerminalProgress, and directory failures
 * end the process.
 */
#include "cmd/commands.h"

#include "base/output.h"
#include "cmd/directory_notices.h"
#include "cmd/report_format.h"
#include "cmd/settings_gate.h"
#include "members/member_reports.h"
#include "report/group_name.h"
#include "report/line_sink.h"
#include "report/text_renderer.h"
#include "terminal/status_line.h"

namespace tessarow::cmd {
namespace {

constexpr std::string_view kNoFlag =
    "Please input an account flag. You can run tessarow members -h for all valid flags.";

std::expected<void, cli::Error> RunMembers(cli::Command& command, std::span<const std::string> /*args*/) {
  auto format = ReadFormat(command);
  if (!format) return std::unexpected(std::move(format.error()));
  const auto [user, password, server] = readCredentials();
  const ldap::Login login{
      .server = server, .user = user, .password = password, .options = {.waitLimit = readWaitLimit()}};
  // Unlike in accounts, the lookup window is read even without --nested.
  const int lookupWindow = readLookupWindow();
  const std::string account = command.GetString("aws");
  const bool showEmail = command.GetBool("email");
  const bool divvy = command.GetBool("divvy");
  const bool nested = command.GetBool("nested");
  // The membership report's prefixes end in a space: "AWS SSO " and the
  // account number, and "WW DivvyCloud ".
  std::vector<std::string> prefixes;
  // For example, -a 123456 gives "AWS SSO 123456". With -d as well, the list holds two prefixes,
  // the AWS one first.
  if (!account.empty()) prefixes.push_back(std::string(report::kAwsGroups) + " " + account);
  if (divvy) prefixes.push_back(std::string(report::kDivvyGroups) + " ");

  auto status = terminal::StatusLine::Start();
  if (*format != Format::kText) {
    // One session for every group; the rows hold the address whether or
    // not -e was given.
    if (prefixes.empty()) ExitWithoutRows(kNoFlag);
    // Passing --nested to the renderer tells it the rows come from a nested lookup.
    std::unique_ptr<report::Renderer> out = MakeDataRenderer(*format, report::Table::kMembers, nested);
    // The views point into prefixes, which outlives the call.
    const std::vector<std::string_view> views(prefixes.begin(), prefixes.end());
    ExitOnFailure(members::MemberRows(OpenDirectory(login), views, TerminalProgress(), *out, nested, lookupWindow));
    return {};
  }
  report::StandardOutput standardOutput;
  // -e affects only the text renderer; data rows carry the address regardless.
  report::TextRenderer out(standardOutput, showEmail);
  base::PrintLine("");
  // A new session is opened for each prefix, so -a with -d connects twice.
  for (const std::string& prefix : prefixes) {
    ExitOnFailure(
        members::ReturnAllMembers(OpenDirectory(login), prefix, TerminalProgress(), out, lookupWindow, nested));
  }
  // With no prefix, the loop does nothing and only the notice is printed; the run still succeeds.
  if (prefixes.empty()) base::PrintLine(kNoFlag);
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

// Here -e is a bool that shows addresses, unlike the string -e of accounts.
void AddMembersCommand(cli::Command& root) {
  cli::Command& members = cli::AddCommand(root, MembersCommand());
  members.AddFlag(cli::StringFlag("aws", 'a', "", "Query roles and members AWS accounts [input account number]"));
  members.AddFlag(cli::BoolFlag("divvy", 'd', "Query roles and members for DivvyCloud accounts [no input]"));
  members.AddFlag(cli::BoolFlag("email", 'e', "View members name and email [no input]"));
  members.AddFlag(cli::BoolFlag("nested", 0, "Include members of groups nested in the roles [no input]"));
  members.AddFlag(OutputFlag());
}

}  // namespace tessarow::cmd
