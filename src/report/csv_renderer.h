// CSV (RFC 4180): a header row of the column names, written when the
// renderer is made, then one record per row; fields quoted only where
// needed, CRLF line ends, a missing value empty, a list (the chain of
// groups) joined by " > " as in the text report.
#pragma once

#include <string>

#include "report/data_renderer.h"

namespace tessarow::report {

class CsvRenderer final : public DataRenderer {
 public:
  CsvRenderer(LineSink& out, DataTable table);

 private:
  void WriteRow(std::span<const Cell> cells) override;

  std::string line_;  // reused from row to row
};

// Appends `text` as one CSV field.
void AppendCsvField(std::string& out, std::string_view text);

}  // namespace tessarow::report
