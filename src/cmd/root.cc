/*
 * Builds the command tree once and runs it. BuildCommandTree attaches the subcommands, registers
 * initConfig as an initializer, and adds the persistent --config flag, --version, help and
 * completion. CommandTree keeps the result in a function-local static, so the first call builds it
 * and every later call, initConfig's included, sees the same tree. Execute passes the arguments
 * without the program name to cli::Execute and ends with the error report on failure.
 */
#include "cmd/commands.h"

#include <string>
#include <vector>

#include "base/build_config.h"
#include "base/exit.h"
#include "cli/completion_request.h"
#include "cli/dispatch.h"
#include "cli/help_command.h"
#include "cli/initializers.h"
#include "cmd/settings_gate.h"

namespace tessarow::cmd {
namespace {

cli::Command RootCommand() {
  return cli::Command{
      .use = "tessarow",
      .shortDesc = "Query information from LDAP",
      .longDesc =
          "\n"
          "\t\tThe tessarow CLI allows users to query information\n"
          "\t\tfrom LDAP about specific users and accounts in LDAP. \n"
          "\t\tThe members command queries information from LDAP regarding \n"
          "\t\tmembers and roles for specific accounts. The accounts \n"
          "\t\tcommand queries information from LDAP regarding specific \n"
          "\t\tuser and accounts information. You can find more information \n"
          "\t\tabout these commands by running:\n"
          "\t\t\n"
          "\t\ttessarow members -h and\n"
          "\t\ttessarow accounts -h",
      .version = base::kVersion,
  };
}

std::unique_ptr<cli::Command> BuildCommandTree() {
  auto root = std::make_unique<cli::Command>(RootCommand());
  AddAccountsCommand(*root);
  AddConfigureCommand(*root);
  AddMembersCommand(*root);
  cli::AddInitializer(initConfig);
  root->AddPersistentFlag(cli::StringFlag("config", 0, "config.yaml", "config file (default is $HOME/config.yaml)"));
  root->AddFlag(cli::BoolFlag("version", 0, "version for tessarow"));
  cli::AddHelpCommand(*root);
  AddCompletionCommand(*root);
  cli::AddCompletionRequestCommand(*root);
  return root;
}

}  // namespace

cli::Command& CommandTree() {
  // Built on first use; C++ guarantees that this static is initialized once, even with concurrent
  // first calls.
  static const std::unique_ptr<cli::Command> tree = BuildCommandTree();
  return *tree;
}

void initConfig() {
  // Reads the flag back from the shared tree; the flag's changed mark separates a --config typed
  // on the command line from its "config.yaml" default.
  const cli::Command& tree = CommandTree();
  const cli::Flag* config = tree.FindFlag("config");
  const std::string value = tree.GetString("config");
  // Given empty, the flag asks for a search of the home directory, not for
  // one file.
  LoadSettingsFile(value, config != nullptr && config->changed && !value.empty());
}

void Execute(int argc, char** argv) {
  // Skips argv[0]; with argc 0 both ends are argv, so the word list is empty rather than starting
  // past the end.
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto done = cli::Execute(CommandTree(), words); !done) base::ExitWithErrorReport(done.error().text);
}

}  // namespace tessarow::cmd
