// The exact texts the command line writes: help and usage texts, error
// reports and completion answers, kept in one place so that a change of
// wording is one edit.
#pragma once

#include <string>

namespace golden {

// The --config flag's line, shared by the root's Flags section and every subcommand's Global Flags
// section. Its description starts at column 24, the same column as the root, accounts and members
// flag lines. The texts below are joined during static initialization, so any string used in
// another's initializer must be defined above it in this header.
inline const std::string kConfigFlagLine =
    "      --config string   config file (default is $HOME/config.yaml) (default \"config.yaml\")\n";

// ---- the root

inline const std::string kRootLong =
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
    "\t\ttessarow accounts -h";

// The root's command list in alphabetical order, names padded to column 14. kTopLevelCandidates
// repeats the same descriptions, tab-separated, so a change of wording here needs the same edit
// there.
inline const std::string kRootCommands =
    "Available Commands:\n"
    "  accounts    Query account information from LDAP\n"
    "  completion  generate the autocompletion script for the specified shell\n"
    "  configure   Configure LDAP credentais\n"
    "  help        Help about any command\n"
    "  members     Query member and role information from LDAP for certain accounts\n";

// Appears only in the root's Flags section; subcommands list no version flag.
inline const std::string kVersionFlagLine = "      --version         version for tessarow\n";

// What --version prints.
inline const std::string kVersion = "tessarow 1.1.0\n";

// Starts with a line feed, which leaves a blank line between the last flag line and the hint.
inline const std::string kRootUsageTrailer = "\nUse \"tessarow [command] --help\" for more information about a command.\n";

// The root's flags come in alphabetical order of their long names: config, help, version.
inline const std::string kRootUsage = "Usage:\n  tessarow [command]\n\n" + kRootCommands + "\nFlags:\n" +
                                      kConfigFlagLine + "  -h, --help            help for tessarow\n" +
                                      kVersionFlagLine + kRootUsageTrailer;

// The root's usage text when its help flag was never registered (after an
// unknown help topic).
inline const std::string kRootUsageWithoutHelpFlag =
    "Usage:\n  tessarow [command]\n\n" + kRootCommands + "\nFlags:\n" + kConfigFlagLine + kVersionFlagLine +
    kRootUsageTrailer;

// kRootLong ends without a line feed, so the two line feeds end its last line and add one blank
// line before the usage text. kAccountsHelp and kMembersHelp are joined the same way.
inline const std::string kRootHelp = kRootLong + "\n\n" + kRootUsage;

// ---- accounts, members, configure

inline const std::string kAccountsLong =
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
    "\t\tUse the tessarow accounts -h command for more information on the flags.";

// Unlike the root's usage text, this one has no command list and no closing hint, and its Global
// Flags section holds only the config line.
inline const std::string kAccountsUsage =
    "Usage:\n"
    "  tessarow accounts [flags]\n"
    "\n"
    "Flags:\n"
    "  -a, --aws             Query AWS accounts [no input]\n"
    "  -d, --divvy           Query DivvyCloud roles [no input]\n"
    "  -e, --email string    Email of user to query account info [input email]\n"
    "  -h, --help            help for accounts\n"
    "      --nested          With -e, include groups reached through nested groups [no input]\n"
    "  -o, --output string   Output format [text, json or csv] (default \"text\")\n"
    "\n"
    "Global Flags:\n" +
    kConfigFlagLine;

// Long text, one blank line, then the usage text, which ends with the config flag's line feed.
inline const std::string kAccountsHelp = kAccountsLong + "\n\n" + kAccountsUsage;

// Opens with a line feed, so the help text starts with an empty line, as the root's and accounts'
// long texts do.
inline const std::string kMembersLong =
    "\n"
    "\t\tThe members command queries information from LDAP\n"
    "\t\tregarding members and roles for specific accounts. \n"
    "\t\tThe different flags specify which information you can \n"
    "\t\tpull. Here are some example commands you can input:\n"
    "\t\t\t\t\n"
    "\t\ttessarow members -a \"account number\" [all roles and users under that role for inputed AWS account]\n"
    "\t\ttessarow members -d -e [all roles and users under that role for DivvyCloud roles]\n"
    "\n"
    "\t\tUse the tessarow members -h command for more information on the flags.";

// Members has no separate usage constant; its usage text lives only inside this help text.
inline const std::string kMembersHelp = kMembersLong +
                                        "\n\n"
                                        "Usage:\n"
                                        "  tessarow members [flags]\n"
                                        "\n"
                                        "Flags:\n"
                                        "  -a, --aws string      Query roles and members AWS accounts [input account number]\n"
                                        "  -d, --divvy           Query roles and members for DivvyCloud accounts [no input]\n"
                                        "  -e, --email           View members name and email [no input]\n"
                                        "  -h, --help            help for members\n"
                                        "      --nested          Include members of groups nested in the roles [no input]\n"
                                        "  -o, --output string   Output format [text, json or csv] (default \"text\")\n"
                                        "\n"
                                        "Global Flags:\n" +
                                        kConfigFlagLine;

// With only -h in its Flags section, this section's descriptions start at column 15, while the
// Global Flags line below keeps column 24 from kConfigFlagLine.
inline const std::string kConfigureUsage =
    "Usage:\n"
    "  tessarow configure [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for configure\n"
    "\n"
    "Global Flags:\n" +
    kConfigFlagLine;

// Long text and usage text are joined in one constant. The long text's own closing line feeds give
// the blank line before Usage.
inline const std::string kConfigureHelp =
    "\n"
    "The configure command takes in user input to configure the LDAP \n"
    "credentials in order to use the app. The command creates a \n"
    "config.yaml file that must exist to use the other commands.\n"
    "\n" +
    kConfigureUsage;

// Unlike the other help texts, this one starts directly with its first sentence, with no leading
// empty line.
inline const std::string kHelpHelp =
    "Help provides help for any command in the application.\n"
    "Simply type tessarow help [path to command] for full details.\n"
    "\n"
    "Usage:\n"
    "  tessarow help [command] [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for help\n"
    "\n"
    "Global Flags:\n" +
    kConfigFlagLine;

// ---- completion and its shells

inline const std::string kCompletionHelp =
    "\n"
    "Generate the autocompletion script for tessarow for the specified shell.\n"
    "See each sub-command's help for details on how to use the generated script.\n"
    "\n"
    "Usage:\n"
    "  tessarow completion [command]\n"
    "\n"
    "Available Commands:\n"
    "  bash        generate the autocompletion script for bash\n"
    "  fish        generate the autocompletion script for fish\n"
    "  powershell  generate the autocompletion script for powershell\n"
    "  zsh         generate the autocompletion script for zsh\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for completion\n"
    "\n"
    "Global Flags:\n" +
    kConfigFlagLine +
    "\n"
    "Use \"tessarow completion [command] --help\" for more information about a command.\n";

// The flags part of each shell's usage text.
inline std::string ShellFlags(const std::string& shell) {
  // Puts the shell name into the help line, so ShellFlags("zsh") holds "help for zsh". The
  // --no-descriptions line pushes this section's descriptions to column 26.
  return "Flags:\n"
         "  -h, --help              help for " +
         shell +
         "\n"
         "      --no-descriptions   disable completion descriptions\n"
         "\n"
         "Global Flags:\n" +
         kConfigFlagLine;
}

// Here the usage line is "tessarow completion bash" with no "[flags]", while the zsh, fish and
// powershell texts below write "[flags]" after the shell name.
inline const std::string kBashUsage = "Usage:\n  tessarow completion bash\n\n" + ShellFlags("bash");

// Ends with kBashUsage, so any change to the bash usage line reaches both the usage text and the
// help text.
inline const std::string kBashHelp =
    "\n"
    "Generate the autocompletion script for the bash shell.\n"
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
    "\n" +
    kBashUsage;

// The usage text is built inline here, with "[flags]", followed by the shared shell flags.
inline const std::string kZshHelp =
    "\n"
    "Generate the autocompletion script for the zsh shell.\n"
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
    "You will need to start a new shell for this setup to take effect.\n"
    "\n"
    "Usage:\n  tessarow completion zsh [flags]\n\n" +
    ShellFlags("zsh");

// Same layout as kZshHelp: description, blank line, inline usage line with "[flags]", shared shell
// flags.
inline const std::string kFishHelp =
    "\n"
    "Generate the autocompletion script for the fish shell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "$ tessarow completion fish | source\n"
    "\n"
    "To load completions for every new session, execute once:\n"
    "$ tessarow completion fish > ~/.config/fish/completions/tessarow.fish\n"
    "\n"
    "You will need to start a new shell for this setup to take effect.\n"
    "\n"
    "Usage:\n  tessarow completion fish [flags]\n\n" +
    ShellFlags("fish");

// The example command keeps its backslash escaped, so the text holds a single backslash after C:.
inline const std::string kPowerShellHelp =
    "\n"
    "Generate the autocompletion script for powershell.\n"
    "\n"
    "To load completions in your current shell session:\n"
    "PS C:\\> tessarow completion powershell | Out-String | Invoke-Expression\n"
    "\n"
    "To load completions for every new session, add the output of the above command\n"
    "to your powershell profile.\n"
    "\n"
    "Usage:\n  tessarow completion powershell [flags]\n\n" +
    ShellFlags("powershell");

// The hidden completion request's usage text, listing both of its names under Aliases.
inline const std::string kCompleteRequestUsage =
    "Usage:\n"
    "  tessarow __complete [command-line]\n"
    "\n"
    "Aliases:\n"
    "  __complete, __completeNoDesc\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for __complete\n"
    "\n"
    "Global Flags:\n" +
    kConfigFlagLine;

// ---- error reports

// Report A: the command search failed; `text` is the error's whole text.
inline std::string ReportA(const std::string& text) {
  // The error's text appears twice, before and after the help hint. ReportA("x") gives "Error: x",
  // then "Run 'tessarow --help' for usage.", then "Error: x", each ending in a line feed.
  return "Error: " + text + "\nRun 'tessarow --help' for usage.\nError: " + text + "\n";
}

// Report B: the run failed; the failing command's usage text follows.
inline std::string ReportB(const std::string& text, const std::string& usage) {
  // Usage texts end with a line feed, so the added line feed leaves one blank line before the
  // repeated error line.
  return "Error: " + text + "\n" + usage + "\nError: " + text + "\n";
}

// quotedWord must carry its own quotes, since none are added. UnknownRootCommand("\"x\"") gives:
// unknown command "x" for "tessarow".
inline std::string UnknownRootCommand(const std::string& quotedWord, const std::string& suggestions = "") {
  // This has no line feed at the end; ReportA adds it when the text becomes a report.
  std::string text = "unknown command " + quotedWord + " for \"tessarow\"";
  // Suggestions follow a blank line and the question, appended exactly as given, so the caller
  // supplies their indentation and line ends.
  if (!suggestions.empty()) text += "\n\nDid you mean this?\n" + suggestions;
  return text;
}

// ---- completion answers

inline const std::string kTopLevelCandidates =
    "accounts\tQuery account information from LDAP\n"
    "completion\tgenerate the autocompletion script for the specified shell\n"
    "configure\tConfigure LDAP credentais\n"
    "help\tHelp about any command\n"
    "members\tQuery member and role information from LDAP for certain accounts\n";

// The closing lines of a completion answer, one for each directive the tests expect.
inline const std::string kEndedNoFileComp = "Completion ended with directive: ShellCompDirectiveNoFileComp\n";
inline const std::string kEndedDefault = "Completion ended with directive: ShellCompDirectiveDefault\n";

// The same text the configure tests expect on standard error when the config file in the working
// directory is used.
inline const std::string kUsingConfigYaml = "Using config file: config.yaml\n";

}  // namespace golden
