#include "cli/complete.h"

#include <algorithm>
#include <vector>

#include "cli/directive.h"
#include "cli/flag_parse.h"
#include "cli/quote.h"
#include "cli/search.h"

namespace tessarow::cli {
namespace {

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// A word that looks like a flag which may want the next word as its value.
bool IsFlagWord(std::string_view word) {
  return (word.size() >= 3 && word[1] == '-') || (word.size() >= 2 && word[0] == '-' && word[1] != '-');
}

// The flag whose value is being completed, as found in the words.
struct ValueFlag {
  bool present = false;             // a flag value is being completed
  const Flag* flag = nullptr;       // whose value it is, when present
  std::optional<std::string> error;  // a flag was named that the command lacks
};

// Looks at the word to complete and the last word before it for a flag that
// wants a value; may take that last word out of `words` and cut the flag
// name off `toComplete`.
ValueFlag FindValueFlag(Command& command, std::vector<std::string>& words, std::string& toComplete) {
  const std::string original = toComplete;
  std::string name;
  bool isLong = false;
  bool fromWords = false;
  if (toComplete.starts_with('-') && Contains(toComplete, '=')) {
    const size_t eq = toComplete.find('=');
    isLong = toComplete.starts_with("--");
    name = isLong ? toComplete.substr(2, eq - 2) : toComplete.substr(eq - 1, 1);
    toComplete.erase(0, eq + 1);
  } else if (toComplete.starts_with('-')) {
    return {};
  } else if (!words.empty() && !Contains(words.back(), '=') && IsFlagWord(words.back())) {
    const std::string& last = words.back();
    isLong = last.starts_with("--");
    name = isLong ? last.substr(2) : last.substr(last.size() - 1);
    fromWords = true;
  } else {
    return {};
  }

  const Flag* flag = isLong ? command.FindFlag(name) : command.FindShorthand(name[0]);
  if (flag == nullptr) {
    toComplete = original;
    return {false, nullptr, "Subcommand '" + std::string(command.Name()) + "' does not support flag '" + name + "'"};
  }
  // A yes/no flag before the cursor takes no value: the word to complete is
  // something else.
  if (fromWords && flag->kind == FlagKind::kBool) return {};
  if (fromWords) words.pop_back();
  return {true, flag, std::nullopt};
}

void AddFlagCandidates(std::vector<const Flag*> flags, std::string_view prefix, Completions& answer) {
  std::ranges::sort(flags, {}, &Flag::name);
  for (const Flag* flag : flags) {
    if (flag->changed) continue;
    const std::string longName = "--" + std::string(flag->name);
    if (longName.starts_with(prefix)) answer.candidates.push_back(longName + "\t" + std::string(flag->usage));
    if (flag->shorthand != 0) {
      const std::string shortName = {'-', flag->shorthand};
      if (shortName.starts_with(prefix)) answer.candidates.push_back(shortName + "\t" + std::string(flag->usage));
    }
  }
}

bool AnyOwnFlagGiven(const Command& command) {
  return std::ranges::any_of(command.localFlags, &Flag::changed);
}

}  // namespace

bool AddChildCandidates(const Command& parent, std::string_view prefix, Completions& answer) {
  std::vector<const Command*> children;
  for (const auto& child : parent.children)
    if (IsAvailable(*child) || IsHelpCommand(*child)) children.push_back(child.get());
  std::ranges::sort(children, {}, &Command::Name);
  for (const Command* child : children) {
    if (!child->Name().starts_with(prefix)) continue;
    std::string candidate(child->Name());
    if (!child->shortDesc.empty()) {
      candidate += '\t';
      candidate += child->shortDesc;
    }
    answer.candidates.push_back(std::move(candidate));
  }
  return !children.empty();
}

void CompleteNothing(Command&, std::span<const std::string>, std::string_view, Completions& answer) {
  answer.directive = kDirectiveNoFileComp;
}

CompletionAnswer AnswerCompletionRequest(Command& root, std::span<const std::string> words) {
  CompletionAnswer result;
  Completions& answer = result.completions;
  std::string toComplete = words.back();
  const auto prefixWords = words.first(words.size() - 1);

  auto found = FindCommand(root, prefixWords);
  if (!found) {
    result.error = "Unable to find a command for arguments: " + FormatList(prefixWords);
    return result;
  }
  Command& command = *found->command;
  std::vector<std::string>& left = found->words;

  ValueFlag valueFlag = FindValueFlag(command, left, toComplete);

  auto parsed = ParseFlags(command, left);
  if (!parsed) {
    result.error = "Error while parsing flags from args " + FormatList(left) + ": " + parsed.error().text;
    return result;
  }

  // After "--" every word is positional: there are no flags to complete.
  if (!parsed->sawTerminator) {
    if (valueFlag.error) {
      result.error = std::move(valueFlag.error);
      return result;
    }
    // A flag without values of its own leaves the shell to complete file
    // names.
    if (valueFlag.present) {
      if (valueFlag.flag->values.empty()) return result;
      for (const Text& value : valueFlag.flag->values) {
        if (value.view().starts_with(toComplete)) answer.candidates.emplace_back(value);
      }
      answer.directive = kDirectiveNoFileComp;
      return result;
    }
    if (toComplete.starts_with('-') && !Contains(toComplete, '=')) {
      AddFlagCandidates(InheritedFlags(command), toComplete, answer);
      AddFlagCandidates(LocalFlags(command), toComplete, answer);
      const bool oneAssignment =
          answer.candidates.size() == 1 && answer.candidates.front().ends_with('=');
      answer.directive = oneAssignment ? kDirectiveNoSpace : kDirectiveNoFileComp;
      return result;
    }
  }

  if (parsed->positional.empty() && !AnyOwnFlagGiven(command)) {
    if (AddChildCandidates(command, toComplete, answer)) answer.directive = kDirectiveNoFileComp;
  }
  if (command.completeArgs != nullptr) command.completeArgs(command, parsed->positional, toComplete, answer);
  return result;
}

}  // namespace tessarow::cli
