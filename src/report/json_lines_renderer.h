// JSON Lines: one object per row, the columns as keys in order, no
// whitespace, null where a value is missing, an array for a list.
//
// Written by hand, the keys encoded once: through nlohmann-json (linked for
// the settings files), an ordered_json object per row dumped with U+FFFD for
// bad UTF-8, `accounts -a -o json` over bench/run's 5,000 groups took
// 126.2 M instructions against 92.5 M by hand, and `members -a 999999999999
// -e -o json` 420.8 M against 318.1 M (callgrind, before plain runs were
// copied whole, report/data_renderer.h).
#pragma once

#include <string>
#include <vector>

#include "report/data_renderer.h"

namespace tessarow::report {

class JsonLinesRenderer final : public DataRenderer {
 public:
  JsonLinesRenderer(LineSink& out, DataTable table);

 private:
  void WriteRow(std::span<const Cell> cells) override;

  std::vector<std::string> keys_;  // per column: the separator before it, its name and the colon
  std::string line_;               // reused from row to row
};

// Appends `text` as a JSON string.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace tessarow::report
