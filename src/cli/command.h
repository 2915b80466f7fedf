// The command record and its flags: plain data in a tree that owns its
// commands.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/text.h"

namespace tessarow::cli {

// An error that reaches the user; `text` is shown exactly as it stands.
struct Error {
  std::string text;
};

enum class FlagKind { kBool, kString };

// One flag of a command: names, kind, default and current value.
struct Flag {
  Text name;               // long name, used as --name
  char shorthand = 0;      // short letter, 0 when the flag has none
  FlagKind kind = FlagKind::kString;
  Text defaultValue;
  Text usage;
  std::string value;       // current value; "true"/"false" for yes/no flags
  bool changed = false;    // set on the command line
  // What completion offers for the flag's value; none: file names.
  std::vector<Text> values{};
};

// Which positional words a command accepts.
enum class ArgRule { kNone, kNoArgs, kMinimumOne };

struct Command;

// A command body. Only bodies that write completion scripts ever fail.
using Body = std::expected<void, Error> (*)(Command& command, std::span<const std::string> args);

// The answer to a completion request as it is being built: candidates
// ("word" or "word<TAB>description") and the directive bits for the script.
struct Completions {
  std::vector<std::string> candidates;
  int directive = 0;
};

// A command's own completion rule: adds candidates for the word `toComplete`
// after the positional words `args`, and sets the directive.
using CompleteRule = void (*)(Command& command, std::span<const std::string> args, std::string_view toComplete,
                              Completions& answer);

// One command of the tree.
struct Command {
  Text use;                      // usage pattern; its first word is the name
  Text shortDesc;                // one-line description
  Text longDesc{};               // shown at the head of the help text
  Body run = nullptr;            // none for the root and `completion`
  ArgRule args = ArgRule::kNone;
  bool hidden = false;
  // False: `help` does not find it (the completion request, which exists for
  // the shell scripts only).
  bool helpTopic = true;
  bool plainUsageLine = false;   // no " [flags]" on the usage line
  bool noFlagParsing = false;    // every word is positional
  std::vector<Text> aliases{};
  CompleteRule completeArgs = nullptr;  // none: only subcommands are offered
  // Printed after the command's name by its flag `version` (which the owner
  // registers); empty for a command without one.
  Text version{};

  std::vector<Flag> localFlags{};     // own flags (the help flag joins them)
  std::vector<Flag> persistentFlags{};  // also accepted by every descendant

  Command* parent = nullptr;
  std::vector<std::unique_ptr<Command>> children{};  // owned, in order of addition
  std::string calledAs{};             // the word that selected the command

  std::string_view Name() const;

  // Adds a flag to the command's own flags (or its persistent flags).
  void AddFlag(Flag flag);
  void AddPersistentFlag(Flag flag);

  // The value of one of the command's flags (own, persistent or inherited)
  // by long name: a text flag's text, a yes/no flag's truth.
  std::string GetString(std::string_view name) const;
  bool GetBool(std::string_view name) const;

  // Looks a flag up in the command's flag set by long name or short letter.
  Flag* FindFlag(std::string_view name);
  const Flag* FindFlag(std::string_view name) const;
  Flag* FindShorthand(char letter);
};

// Makes `child` the last child of `parent`, which owns it from then on; the
// child stays where it is for as long as the tree lives.
Command& AddCommand(Command& parent, Command child);

// The command's child named (or aliased) exactly `word`, or nullptr.
// `helpTopics` leaves out the children that are no help topic.
Command* FindChild(const Command& parent, std::string_view word, bool helpTopics = false);

// The top of the tree that `command` belongs to.
Command& RootOf(Command& command);
const Command& RootOf(const Command& command);

// The names from the root down to `command`, joined by single spaces.
std::string CommandPath(const Command& command);

// Whether `child` shows up in help lists, suggestions and completion
// candidates: not hidden, runnable or with an available child of its own,
// and not the `help` command.
bool IsAvailable(const Command& child);
bool HasAvailableChild(const Command& command);
bool IsHelpCommand(const Command& command);

// The flags a command has itself (own and persistent, the help flag once it
// is registered) and the persistent flags it inherits from its ancestors.
std::vector<const Flag*> LocalFlags(const Command& command);
std::vector<const Flag*> InheritedFlags(const Command& command);

// Convenience constructors for flag definitions.
Flag BoolFlag(Text name, char shorthand, Text usage);
Flag StringFlag(Text name, char shorthand, Text defaultValue, Text usage);

}  // namespace tessarow::cli
