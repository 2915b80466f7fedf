/*
 * Builds the help and usage texts of a command from the fields of its Command record. HelpText
 * puts the trimmed description above UsageText, which adds each section that applies in a fixed
 * order. It calls UsageLine for the command's own line and FlagListing once for local flags and
 * once for inherited flags. Flag listings and the "Available Commands" list both pad names to a
 * common width, so the descriptions line up in one column.
 */
#include "cli/usage.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/quote.h"

namespace tessarow::cli {
namespace {

// Names of the commands listed in "Available Commands:" are padded to at least
// this width.
constexpr size_t kMinimumNameWidth = 11;

// find_last_not_of returns npos for an empty or all-white text, which gives an empty view;
// otherwise everything after the last other character is cut, so "abc \n\t" becomes "abc".
std::string_view TrimRight(std::string_view text) {
  const size_t end = text.find_last_not_of(" \t\n\r\v\f");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// With shorthand 'e', name "email" and the string kind, this gives "  -e, --email string". Without
// a shorthand, the eight-character "      --" matches the eight characters of "  -e, --", so all
// long names start in the same column.
std::string FlagLeftPart(const Flag& flag) {
  std::string left;
  if (flag.shorthand != 0) {
    left = "  -";
    left.push_back(flag.shorthand);
    left += ", --";
  } else {
    left = "      --";
  }
  left += flag.name;
  if (flag.kind == FlagKind::kString) left += " string";
  return left;
}

bool HasAnyFlag(const Command& command) {
  // Inherited flags count too, so a command with no flags of its own still gets " [flags]" when an
  // ancestor has persistent ones.
  return !command.localFlags.empty() || !command.persistentFlags.empty() || !InheritedFlags(command).empty();
}

// The help command is listed even when IsAvailable rejects it. Sorting by name makes the order
// independent of the order in which children were added.
std::vector<const Command*> ListedChildren(const Command& command) {
  std::vector<const Command*> listed;
  for (const auto& child : command.children)
    if (IsAvailable(*child) || IsHelpCommand(*child)) listed.push_back(child.get());
  std::ranges::sort(listed, {}, &Command::Name);
  return listed;
}

}  // namespace

std::string UsageLine(const Command& command) {
  std::string line;
  // The root has no parent, so its line is its usage pattern alone.
  if (command.parent != nullptr) line = CommandPath(*command.parent) + " ";
  line += command.use;
  if (HasAnyFlag(command) && command.use.view().find("[flags]") == std::string_view::npos && !command.plainUsageLine)
    line += " [flags]";
  return line;
}

std::string FlagListing(std::span<const Flag* const> flags) {
  std::vector<const Flag*> sorted(flags.begin(), flags.end());
  std::ranges::sort(sorted, {}, &Flag::name);
  std::vector<std::string> lefts;
  size_t width = 0;
  for (const Flag* flag : sorted) {
    lefts.push_back(FlagLeftPart(*flag));
    width = std::max(width, lefts.back().size());
  }
  std::string listing;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Flag& flag = *sorted[i];
    listing += lefts[i];
    // The padding leaves at least three spaces after the widest left part. With lefts of 20 and 14
    // characters, the first gets 3 spaces and the second gets 9.
    listing.append(width - lefts[i].size() + 3, ' ');
    listing += flag.usage;
    // Bool flags never show a default, and neither do string flags whose default is empty.
    if (flag.kind == FlagKind::kString && !flag.defaultValue.empty())
      listing += " (default " + Quote(flag.defaultValue) + ")";
    listing += '\n';
  }
  return listing;
}

std::string UsageText(const Command& command) {
  // One test decides three things: the "[command]" line, the "Available Commands" section and the
  // closing hint.
  const bool hasChildren = HasAvailableChild(command);
  std::string text = "Usage:";
  // A command without a body, such as a pure grouping command, shows only its "[command]" line.
  if (command.run != nullptr) text += "\n  " + UsageLine(command);
  if (hasChildren) text += "\n  " + CommandPath(command) + " [command]";
  if (!command.aliases.empty()) {
    text += "\n\nAliases:\n  ";
    text += command.Name();
    for (const Text& alias : command.aliases) {
      text += ", ";
      text += alias;
    }
  }
  if (hasChildren) {
    size_t width = kMinimumNameWidth;
    // The width is taken over all children, not only the listed ones, and never drops below 11.
    // For example, "completion" (10 characters) gets 11 − 10 + 1 = 2 spaces.
    for (const auto& child : command.children) width = std::max(width, child->Name().size());
    text += "\n\nAvailable Commands:";
    for (const Command* child : ListedChildren(command)) {
      text += "\n  ";
      text += child->Name();
      text.append(width - child->Name().size() + 1, ' ');
      text += child->shortDesc;
    }
  }
  if (const auto local = LocalFlags(command); !local.empty()) {
    text += "\n\nFlags:\n";
    // Trimming drops the listing's last newline, so sections are separated only by the "\n\n" that
    // opens the next one, and the text ends with the single newline added at the end.
    text += TrimRight(FlagListing(local));
  }
  if (const auto inherited = InheritedFlags(command); !inherited.empty()) {
    text += "\n\nGlobal Flags:\n";
    text += TrimRight(FlagListing(inherited));
  }
  if (hasChildren) text += "\n\nUse \"" + CommandPath(command) + " [command] --help\" for more information about a command.";
  text += '\n';
  return text;
}

std::string HelpText(const Command& command) {
  // Trimming removes the trailing tabs and newlines that long descriptions end with, so exactly
  // one empty line separates the description from "Usage:".
  const std::string_view description = command.longDesc.empty() ? command.shortDesc : command.longDesc;
  std::string text(TrimRight(description));
  text += "\n\n";
  text += UsageText(command);
  return text;
}

}  // namespace tessarow::cli
