// JSON Lines: one object per row, the columns as keys in order, no
// whitespace, null where a value is missing, an array for a list.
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
