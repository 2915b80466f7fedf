// The command record and its flags: plain data linked into a tree.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// An error that reaches the user; `text` is shown exactly as it stands.
struct Error {
  std::string text;
};

enum class FlagKind { kBool, kString };

// One flag of a command: names, kind, default and current value.
struct Flag {
  std::string name;        // long name, used as --name
  char shorthand = 0;      // short letter, 0 when the flag has none
  FlagKind kind = FlagKind::kString;
  std::string defaultValue;
  std::string usage;
  std::string value;       // current value; "true"/"false" for yes/no flags
  bool changed = false;    // set on the command line
};

// Which positional words a command accepts.
enum class ArgRule { kNone, kNoArgs, kMinimumOne };

struct Command;

// A command body. Only bodies that write completion scripts ever fail.
using Body = std::expected<void, Error> (*)(Command& command, std::span<const std::string> args);

// One command of the tree.
struct Command {
  std::string use;               // usage pattern; its first word is the name
  std::string shortDesc;         // one-line description
  std::string longDesc{};        // shown at the head of the help text
  Body run = nullptr;            // none for the root and `completion`
  ArgRule args = ArgRule::kNone;
  bool hidden = false;
  bool plainUsageLine = false;   // no " [flags]" on the usage line
  bool noFlagParsing = false;    // every word is positional
  std::vector<std::string> aliases{};

  std::vector<Flag> localFlags{};     // own flags (the help flag joins them)
  std::vector<Flag> persistentFlags{};  // also accepted by every descendant

  Command* parent = nullptr;
  std::vector<Command*> children{};   // in order of addition
  std::string calledAs{};             // the word that selected the command

  std::string_view Name() const;

  // Adds a flag to the command's own flags (or its persistent flags).
  Flag& AddFlag(Flag flag);
  Flag& AddPersistentFlag(Flag flag);

  // The value of one of the command's flags (own, persistent or inherited)
  // by long name: a text flag's text, a yes/no flag's truth.
  std::string GetString(std::string_view name) const;
  bool GetBool(std::string_view name) const;

  // Looks a flag up in the command's flag set by long name or short letter.
  Flag* FindFlag(std::string_view name);
  const Flag* FindFlag(std::string_view name) const;
  Flag* FindShorthand(char letter);
};

// Links `child` under `parent` as its last child.
void AddCommand(Command& parent, Command& child);
// Unlinks `child` from `parent`; the other children keep their order.
void RemoveCommand(Command& parent, Command& child);

// Convenience constructors for flag definitions.
Flag BoolFlag(std::string name, char shorthand, std::string usage);
Flag StringFlag(std::string name, char shorthand, std::string defaultValue, std::string usage);

}  // namespace cli
