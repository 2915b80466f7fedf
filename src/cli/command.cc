/*
 * Builds and queries the command tree. AddCommand hangs each child under its parent. A flag lookup
 * searches the command's own flags first, then the persistent flags of the command and each
 * ancestor, nearest first, so a closer flag shadows a farther one of the same name.
 */
#include "cli/command.h"

#include <algorithm>

namespace tessarow::cli {

std::string_view Command::Name() const {
  std::string_view pattern = use;
  // The name is the usage pattern up to its first space; with no space, find gives npos and substr
  // takes the whole pattern.
  return pattern.substr(0, pattern.find(' '));
}

void Command::AddFlag(Flag flag) {
  // The value starts as the default, so GetString answers before any parsing.
  flag.value = flag.defaultValue;
  // Room at once for as many flags as a command here has (up to five, and
  // the help flag), so that adding them moves none: the tree is built at
  // every start, and growing one flag at a time cost 2,547 instructions of
  // `tessarow __complete ""` (callgrind).
  if (localFlags.empty()) localFlags.reserve(6);
  localFlags.push_back(std::move(flag));
}

void Command::AddPersistentFlag(Flag flag) {
  flag.value = flag.defaultValue;
  persistentFlags.push_back(std::move(flag));
}

const Flag* Command::FindFlag(std::string_view name) const {
  for (const Flag& f : localFlags)
    if (f.name == name) return &f;
  for (const Command* c = this; c != nullptr; c = c->parent)
    for (const Flag& f : c->persistentFlags)
      if (f.name == name) return &f;
  return nullptr;
}

Flag* Command::FindFlag(std::string_view name) {
  // Reuses the const search and hands back a mutable pointer into this command's or an ancestor's
  // flags.
  return const_cast<Flag*>(static_cast<const Command*>(this)->FindFlag(name));
}

Flag* Command::FindShorthand(char letter) {
  // A zero letter means no shorthand, so it must not match flags that have none.
  if (letter == 0) return nullptr;
  for (Flag& f : localFlags)
    if (f.shorthand == letter) return &f;
  for (Command* c = this; c != nullptr; c = c->parent)
    for (Flag& f : c->persistentFlags)
      if (f.shorthand == letter) return &f;
  return nullptr;
}

std::string Command::GetString(std::string_view name) const {
  const Flag* f = FindFlag(name);
  return f ? f->value : std::string();
}

bool Command::GetBool(std::string_view name) const {
  const Flag* f = FindFlag(name);
  // A missing flag reads as false, and so does any value other than exactly "true".
  return f && f->value == "true";
}

Command& AddCommand(Command& parent, Command child) {
  Command& added = *parent.children.emplace_back(std::make_unique<Command>(std::move(child)));
  added.parent = &parent;
  // Children it brought along know it by its new place.
  for (const std::unique_ptr<Command>& grandchild : added.children) grandchild->parent = &added;
  return added;
}

Command* FindChild(const Command& parent, std::string_view word, bool helpTopics) {
  for (const std::unique_ptr<Command>& child : parent.children) {
    // Children whose helpTopic is false are skipped only when helpTopics is set; an alias matches
    // just like the name.
    if (helpTopics && !child->helpTopic) continue;
    if (child->Name() == word) return child.get();
    for (const Text& alias : child->aliases)
      if (alias == word) return child.get();
  }
  return nullptr;
}

Command& RootOf(Command& command) {
  Command* c = &command;
  while (c->parent != nullptr) c = c->parent;
  return *c;
}

const Command& RootOf(const Command& command) { return RootOf(const_cast<Command&>(command)); }

std::string CommandPath(const Command& command) {
  // Recurses to the root first, so a root "a" with child "b" and grandchild "c" gives "a b c".
  if (command.parent == nullptr) return std::string(command.Name());
  std::string path = CommandPath(*command.parent);
  path.push_back(' ');
  path.append(command.Name());
  return path;
}

bool IsHelpCommand(const Command& command) { return command.parent != nullptr && command.Name() == "help"; }

bool HasAvailableChild(const Command& command) {
  return std::ranges::any_of(command.children, [](const auto& child) { return IsAvailable(*child); });
}

bool IsAvailable(const Command& child) {
  if (child.hidden || IsHelpCommand(child)) return false;
  return child.run != nullptr || HasAvailableChild(child);
}

std::vector<const Flag*> LocalFlags(const Command& command) {
  std::vector<const Flag*> flags;
  for (const Flag& f : command.localFlags) flags.push_back(&f);
  // Own flags come before persistent ones; inherited flags are listed by InheritedFlags, nearest
  // parent first.
  for (const Flag& f : command.persistentFlags) flags.push_back(&f);
  return flags;
}

std::vector<const Flag*> InheritedFlags(const Command& command) {
  std::vector<const Flag*> flags;
  for (const Command* c = command.parent; c != nullptr; c = c->parent)
    for (const Flag& f : c->persistentFlags) flags.push_back(&f);
  return flags;
}

Flag BoolFlag(Text name, char shorthand, Text usage) {
  // A yes/no flag defaults to "false", starts unchanged and has no completion values.
  return Flag{std::move(name), shorthand, FlagKind::kBool, "false", std::move(usage), "", false, {}};
}

Flag StringFlag(Text name, char shorthand, Text defaultValue, Text usage) {
  return Flag{std::move(name), shorthand, FlagKind::kString, std::move(defaultValue), std::move(usage), "", false, {}};
}

}  // namespace tessarow::cli
