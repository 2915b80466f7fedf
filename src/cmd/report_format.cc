#include "cmd/report_format.h"

#include <string>

#include "base/exit.h"
#include "base/output.h"

namespace tessarow::cmd {

cli::Flag OutputFlag() {
  cli::Flag flag = cli::StringFlag("output", 'o', "text", "Output format [text, json or csv]");
  flag.values = {"text", "json", "csv"};
  return flag;
}

std::expected<report::Format, cli::Error> ReadFormat(const cli::Command& command) {
  const std::string name = command.GetString("output");
  if (auto format = report::ParseFormat(name)) return *format;
  return std::unexpected(
      cli::Error{"invalid argument \"" + name + "\" for \"-o, --output\" flag: must be text, json or csv"});
}

void ExitWithoutRows(std::string_view line) {
  base::WriteErr(std::string(line) + "\n");
  base::ExitProcess(1);
}

}  // namespace tessarow::cmd
