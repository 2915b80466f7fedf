// Finding the command that the words of a command line select.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/command.h"

namespace tessarow::cli {

// The command a search found and the words left for it to parse.
struct SearchResult {
  Command* command = nullptr;
  std::vector<std::string> words;
};

// Walks down from `root` by the candidate words of each command in turn. Fails
// only at the root, when a candidate word names none of its children
// ("unknown command ..." with suggestions).
std::expected<SearchResult, Error> FindCommand(Command& root, std::span<const std::string> words);

// The same search among the commands that are help topics, for `help`.
std::expected<SearchResult, Error> FindHelpTopic(Command& root, std::span<const std::string> words);

// Index of the first word that could name a child of `command`: not a flag,
// not the value of a flag, not empty, and before any "--". Flags are judged by
// what `command` knows right now; a word after an unknown flag is taken to be
// its value.
std::optional<size_t> FirstCandidateWord(Command& command, std::span<const std::string> words);

}  // namespace tessarow::cli
