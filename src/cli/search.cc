/*
 * Finds the command a command line selects. Search takes the first candidate word of the current
 * command, descends into the child it names and removes that word. It stops at the first candidate
 * that names no child. The words that are left, flags included, go to the found command to parse.
 */
#include "cli/search.h"

#include <algorithm>

#include "cli/quote.h"
#include "cli/suggest.h"

namespace tessarow::cli {
namespace {

bool IsKnownBoolFlag(const Flag* flag) { return flag != nullptr && flag->kind == FlagKind::kBool; }

std::expected<SearchResult, Error> Search(Command& root, std::span<const std::string> words, bool helpTopics) {
  SearchResult result{&root, std::vector<std::string>(words.begin(), words.end())};
  Command*& current = result.command;
  std::vector<std::string>& left = result.words;
  while (auto index = FirstCandidateWord(*current, left)) {
    Command* child = FindChild(*current, left[*index], helpTopics);
    if (child == nullptr) break;
    child->calledAs = left[*index];
    left.erase(std::ranges::find(left, child->calledAs));
    current = child;
  }
  // Only a root with children and no argument rule rejects a leftover candidate word; below the
  // root, such a word stays as an argument.
  if (current->args == ArgRule::kNone && !current->children.empty() && current->parent == nullptr) {
    if (auto index = FirstCandidateWord(*current, left)) {
      const std::string& typed = left[*index];
      return std::unexpected(Error{"unknown command " + Quote(typed) + " for " + Quote(CommandPath(*current)) +
                                   SuggestionText(*current, typed)});
    }
  }
  return result;
}

}  // namespace

std::optional<size_t> FirstCandidateWord(Command& command, std::span<const std::string> words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return std::nullopt;
    bool takesValue = false;
    if (word.starts_with("--")) {
      // A long flag without "=" takes the next word as its value unless it is known to be yes/no.
      takesValue = word.find('=') == std::string::npos &&
                   !IsKnownBoolFlag(command.FindFlag(std::string_view(word).substr(2)));
    } else if (word.size() == 2 && word[0] == '-') {
      takesValue = !IsKnownBoolFlag(command.FindShorthand(word[1]));
    } else if (!word.empty() && word[0] != '-') {
      return i;
    }
    if (takesValue) {
      // The flag's value is the next word; with nothing after that value
      // there can be no command word.
      if (words.size() - i - 1 < 2) return std::nullopt;
      ++i;
    }
  }
  return std::nullopt;
}

std::expected<SearchResult, Error> FindCommand(Command& root, std::span<const std::string> words) {
  return Search(root, words, false);
}

std::expected<SearchResult, Error> FindHelpTopic(Command& root, std::span<const std::string> words) {
  return Search(root, words, true);
}

}  // namespace tessarow::cli
