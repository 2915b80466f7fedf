// The -o/--output flag of the report commands: which renderer the reports
// write to, and the ends of a run in a data format.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/command.h"
#include "report/data_table.h"
#include "report/renderer.h"

namespace tessarow::cmd {

enum class Format { kText, kJson, kCsv };

// "text", "json" or "csv"; nothing for any other text.
std::optional<Format> ParseFormat(std::string_view name);

// The flag, registered on a report command.
cli::Flag OutputFlag();

// The format the command's flag names; a command-line error for any other.
std::expected<Format, cli::Error> ReadFormat(const cli::Command& command);

// The renderer of a data format (JSON Lines or CSV) writing `table` to
// standard output, with the via column when `via`; a CSV header is written
// at once.
std::unique_ptr<report::Renderer> MakeDataRenderer(Format format, report::Table table, bool via);

// A run in a data format that cannot give its rows: `line` on standard
// error, then exit status 1, with the rows written so far (none, or the CSV
// header) left as they are.
[[noreturn]] void ExitWithoutRows(std::string_view line);

}  // namespace tessarow::cmd
