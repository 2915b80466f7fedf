// The -o/--output flag of the report commands: which renderer the reports
// write to, and the ends of a run in a data format.
#pragma once

#include <expected>
#include <string_view>

#include "cli/command.h"
#include "report/data_renderer.h"

namespace tessarow::cmd {

// The flag, registered on a report command.
cli::Flag OutputFlag();

// The format the command's flag names; a command-line error for any other.
std::expected<report::Format, cli::Error> ReadFormat(const cli::Command& command);

// A run in a data format that cannot give its rows: `line` on standard
// error, then exit status 1, with the rows written so far (none, or the CSV
// header) left as they are.
[[noreturn]] void ExitWithoutRows(std::string_view line);

}  // namespace tessarow::cmd
