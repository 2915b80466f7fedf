/*
 * Adds the completion command, with one child per shell (bash, zsh, fish, powershell), under the
 * root. Each child takes no arguments, completes nothing and has its own --no-descriptions flag.
 * Each child's body is an instance of WriteScript bound at compile time to that shell's script
 * generator. The script is generated for the root command's name and written to standard output,
 * and a failed write becomes the command's error. The parent has no body, so its usage shows only
 * the "[command]" line.
 */
#include <string>

#include "cli/complete.h"
#include "cli/completion_request.h"
#include "cli/completion_scripts.h"
#include "cli/write.h"
#include "cmd/commands.h"

namespace tessarow::cmd {
namespace {

using ScriptGenerator = std::string (*)(std::string_view name, bool descriptions);

// Taking the generator as a template argument gives each shell a plain function to use as its
// Body, with no captured state.
template <ScriptGenerator generate>
std::expected<void, cli::Error> WriteScript(cli::Command& command, std::span<const std::string> /*args*/) {
  // RootOf makes the script name the program itself, whichever child runs. Descriptions are on
  // unless --no-descriptions is set.
  return cli::WriteStdout(generate(cli::RootOf(command).Name(), !command.GetBool("no-descriptions")));
}

// The help texts name the program as the root command does: "tessarow".
constexpr char kBashLong[] =
    "\nGenerate the autocompletion script for the bash shell.\n"
    "\n"
    "This script depends on the 'bash-completion' package.\n"
    "If it is not installed already, you can install it via your OS's package manager.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "$ source <(tessarow completion bash)\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "Linux:\n"
    "  $ tessarow completion bash > /etc/bash_completion.d/tessarow\n"
    "MacOS:\n"
    "  $ tessarow completion bash > /usr/local/etc/bash_completion.d/tessarow\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n"
    "  ";

// Like the other help texts, this starts with a newline; HelpText trims only the right end, so
// help opens with an empty line.
constexpr char kZshLong[] =
    "\nGenerate the autocompletion script for the zsh shell.\n"
    "\n"
    "If shell completion is not already enabled in your environment you will need\n"
    "to enable it.  You can execute the following once:\n"
    "\n"
    "$ echo \"autoload -U compinit; compinit\" >> ~/.zshrc\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "# Linux:\n"
    "$ tessarow completion zsh > \"${fpath[1]}/_tessarow\"\n"
    "# macOS:\n"
    "$ tessarow completion zsh > /usr/local/share/zsh/site-functions/_tessarow\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n";

// HelpText trims the closing newline, then adds its own empty line before "Usage:".
constexpr char kFishLong[] =
    "\nGenerate the autocompletion script for the fish shell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "$ tessarow completion fish | source\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "$ tessarow completion fish > ~/.config/fish/completions/tessarow.fish\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n";

// The doubled backslash prints as a single one, giving "PS C:\>".
constexpr char kPowerShellLong[] =
    "\nGenerate the autocompletion script for powershell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "PS C:\\> tessarow completion powershell | Out-String | Invoke-Expression\n"
    "\n"
    "To load completions for every new session, add the output of the above command\n"
    "to your powershell profile.\n";

// One shell's command under `completion`, with its flag.
void AddShellCommand(cli::Command& completion, cli::Text shell, cli::Text shortDesc, cli::Text longDesc, cli::Body run,
                     bool plainUsageLine = false) {
  // AddCommand returns a reference to the child now in the tree, so the flag below lands there and
  // not on the moved-from record.
  cli::Command& command = cli::AddCommand(completion, cli::Command{
                                                          .use = std::move(shell),
                                                          .shortDesc = std::move(shortDesc),
                                                          .longDesc = std::move(longDesc),
                                                          .run = run,
                                                          .args = cli::ArgRule::kNoArgs,
                                                          .plainUsageLine = plainUsageLine,
                                                          .completeArgs = cli::CompleteNothing,
                                                      });
  // The flag is added to each shell command separately, so it is local to each one and not
  // inherited.
  command.AddFlag(cli::BoolFlag("no-descriptions", 0, "disable completion descriptions"));
}

}  // namespace

void AddCompletionCommand(cli::Command& root) {
  // There is no body here, so UsageText leaves out its usage line, and any extra argument is
  // refused by kNoArgs.
  cli::Command& completion = cli::AddCommand(
      root, cli::Command{
                .use = "completion",
                .shortDesc = "generate the autocompletion script for the specified shell",
                .longDesc = "\nGenerate the autocompletion script for tessarow for the specified shell.\n"
                            "See each sub-command's help for details on how to use the generated script.\n",
                .args = cli::ArgRule::kNoArgs,
                .completeArgs = cli::CompleteNothing,
            });
  // Only bash asks for the plain line, so its usage line omits " [flags]" even though it has
  // --no-descriptions.
  AddShellCommand(completion, "bash", "generate the autocompletion script for bash", kBashLong,
                  WriteScript<cli::BashCompletionScript>, true);
  AddShellCommand(completion, "zsh", "generate the autocompletion script for zsh", kZshLong,
                  WriteScript<cli::ZshCompletionScript>);
  AddShellCommand(completion, "fish", "generate the autocompletion script for fish", kFishLong,
                  WriteScript<cli::FishCompletionScript>);
  AddShellCommand(completion, "powershell", "generate the autocompletion script for powershell", kPowerShellLong,
                  WriteScript<cli::PowerShellCompletionScript>);
}

}  // namespace tessarow::cmd
