// The help text and the usage text of a command, built from its record.
#pragma once

#include <span>
#include <string>

#include "cli/command.h"

namespace tessarow::cli {

// The usage line: "<parent path> <usage pattern>" (the pattern alone for the
// root), with " [flags]" when the command has flags, unless the pattern
// already mentions them or the command asks for a plain line.
std::string UsageLine(const Command& command);

// One line per flag in name order, the usage texts aligned in one column, a
// text flag's non-empty default shown after its usage text.
std::string FlagListing(std::span<const Flag* const> flags);

// "Usage:" and the sections that apply: usage line, subcommand line, aliases,
// available commands, local flags, inherited flags, the closing hint.
std::string UsageText(const Command& command);

// The long description (else the one-line one) without trailing white space,
// an empty line, then the usage text.
std::string HelpText(const Command& command);

}  // namespace tessarow::cli
