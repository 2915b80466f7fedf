/*
 * Maps the -o/--output flag value onto a Format and builds renderers for the data formats.
 * ParseFormat holds the one table of names, and ReadFormat reads the flag through it, turning any
 * unknown name into a command-line error.
 */
#include "cmd/report_format.h"

#include <string>

#include "base/exit.h"
#include "base/output.h"
#include "report/csv_renderer.h"
#include "report/json_lines_renderer.h"
#include "report/line_sink.h"

namespace tessarow::cmd {

std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "text") return Format::kText;
  if (name == "json") return Format::kJson;
  if (name == "csv") return Format::kCsv;
  return std::nullopt;
}

cli::Flag OutputFlag() {
  cli::Flag flag = cli::StringFlag("output", 'o', "text", "Output format [text, json or csv]");
  flag.values = {"text", "json", "csv"};
  return flag;
}

std::expected<Format, cli::Error> ReadFormat(const cli::Command& command) {
  const std::string name = command.GetString("output");
  if (auto format = ParseFormat(name)) return *format;
  return std::unexpected(
      cli::Error{"invalid argument \"" + name + "\" for \"-o, --output\" flag: must be text, json or csv"});
}

std::unique_ptr<report::Renderer> MakeDataRenderer(Format format, report::Table table, bool via) {
  // Being static, this one sink is made on the first call and outlives every renderer returned,
  // all of which write through it.
  static report::StandardOutput standardOutput;
  report::DataTable columns(table, {.via = via});
  if (format == Format::kCsv) return std::make_unique<report::CsvRenderer>(standardOutput, std::move(columns));
  // Every format other than kCsv, kText included, gets JSON Lines.
  return std::make_unique<report::JsonLinesRenderer>(standardOutput, std::move(columns));
}

void ExitWithoutRows(std::string_view line) {
  base::WriteErr(std::string(line) + "\n");
  base::ExitProcess(1);
}

}  // namespace tessarow::cmd
