#include "cmd/commands.h"

namespace cmd {
namespace {

std::expected<void, cli::Error> RunConfigure(cli::Command& /*command*/, std::span<const std::string> /*args*/) {
  return {};
}

cli::Command configureCommand{
    .use = "configure",
    .shortDesc = "Configure LDAP credentais",
    .longDesc =
        "\n"
        "The configure command takes in user input to configure the LDAP \n"
        "credentials in order to use the app. The command creates a \n"
        "config.yaml file that must exist to use the other commands.",
    .run = RunConfigure,
};

}  // namespace

void RegisterConfigure(cli::Command& root) { cli::AddCommand(root, configureCommand); }

}  // namespace cmd
