#include <unistd.h>

#include <optional>
#include <string>

#include "base/build_config.h"
#include "base/exit.h"
#include "base/output.h"
#include "base/utf8.h"
#include "cmd/commands.h"
#include "cmd/settings_file_writer.h"
#include "cmd/yaml_quoted_scalar.h"
#include "terminal/interrupt_cleanup.h"
#include "terminal/line_reader.h"
#include "terminal/password_prompt.h"

namespace tessarow::cmd {
namespace {

// Always this name in the working directory, whatever --config says.
constexpr char kSettingsFile[] = "config.yaml";

// An answer that is not UTF-8 has no YAML form: the set-up stops before it
// could touch the old file. `what` names the answer; its bytes stay unsaid.
void RequireUtf8(SettingsFileWriter& file, std::string_view answer, std::string_view what) {
  if (base::IsValidUtf8(answer)) return;
  file.Discard();
  base::Fatal("write config.yaml: the " + std::string(what) + " is not valid UTF-8");
}

// The answer to the question named `what`, or, when standard input ends (or
// fails) before anything of it was read, the end of the set-up: the old file
// stays as it was, rather than be replaced by defaults a script never chose.
std::string RequireAnswer(SettingsFileWriter& file, terminal::LineReader& input, std::string_view what) {
  std::optional<std::string> answer = input.ReadLine();
  if (answer) return std::move(*answer);
  file.Discard();
  base::WriteOut("\n");  // ends the question's line before the error's
  base::Fatal("no answer to the " + std::string(what) + " question (standard input ended): config.yaml is unchanged");
}

std::expected<void, cli::Error> RunConfigure(cli::Command& /*command*/, std::span<const std::string> /*args*/) {
  // Installed before the temporary file exists, so no signal can strand it.
  terminal::InterruptCleanup cleanup;
  auto opened = SettingsFileWriter::Open(kSettingsFile);
  if (!opened) base::Fatal("open config.yaml: " + opened.error());
  SettingsFileWriter& file = *opened;
  terminal::LineReader input(STDIN_FILENO);

  base::WriteOut("Please enter your KELDOR username: ");
  std::string user = RequireAnswer(file, input, "username") + base::kUpnSuffix;
  RequireUtf8(file, user, "user name");
  file.Append(SettingsLine("ldapuser", user));

  constexpr std::string_view kPasswordQuestion = "Please enter your KELDOR password: ";
  base::WriteOut(kPasswordQuestion);
  std::string password = terminal::ReadPasswordFromTerminal(STDIN_FILENO, kPasswordQuestion).password;
  // The Enter that ended the password was not echoed.
  base::WriteOut("\n");
  RequireUtf8(file, password, "password");
  file.Append(SettingsLine("ldappass", password));

  base::WriteOut(std::string("Please enter the LDAP server:port or press enter for the default [") +
                 base::kDefaultServer + "]: ");
  std::string server = RequireAnswer(file, input, "server");
  if (server.empty()) server = base::kDefaultServer;
  RequireUtf8(file, server, "server address");
  file.Append(SettingsLine("ldapserv", server));

  if (auto committed = file.Commit(); !committed) base::Fatal("write config.yaml: " + committed.error());
  return {};
}

cli::Command ConfigureCommand() {
  return cli::Command{
      .use = "configure",
      .shortDesc = "Configure LDAP credentais",
      .longDesc =
          "\n"
          "The configure command takes in user input to configure the LDAP \n"
          "credentials in order to use the app. The command creates a \n"
          "config.yaml file that must exist to use the other commands.",
      .run = RunConfigure,
  };
}

}  // namespace

void AddConfigureCommand(cli::Command& root) { cli::AddCommand(root, ConfigureCommand()); }

}  // namespace tessarow::cmd
