// Parsing a command's flags out of the words of its command line.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace tessarow::cli {

// What remains after the flags were taken out of the words.
struct ParsedWords {
  std::vector<std::string> positional;  // in their order
  bool sawTerminator = false;           // a "--" ended flag parsing
};

// Sets the flags of `command` (own, persistent, inherited, help once
// registered) from `words` and returns the positional words. The first
// malformed or unknown flag ends parsing with an error.
std::expected<ParsedWords, Error> ParseFlags(Command& command, std::span<const std::string> words);

// Gives `flag` the text `value`; a yes/no flag accepts 1 t T TRUE true True
// and 0 f F FALSE false False only, and stores "true" or "false".
std::expected<void, Error> SetFlagValue(Flag& flag, std::string_view value);

// How errors name a flag: "-a, --aws", or "--name" when it has no letter.
std::string FlagDisplayName(const Flag& flag);

}  // namespace tessarow::cli
