/*
 * Writes the CSV form of a report. The constructor emits the header row once. Each later row's
 * cells are joined by commas through AppendCsvField into the reused line_ buffer, then handed to
 * the sink as one line.
 */
#include "report/csv_renderer.h"

#include "report/text_renderer.h"

namespace tessarow::report {

CsvRenderer::CsvRenderer(LineSink& out, DataTable table) : DataRenderer(out, std::move(table)) {
  for (Column column : table_.columns()) {
    if (!line_.empty()) line_ += ',';
    AppendCsvField(line_, ColumnName(column));
  }
  line_ += '\r';
  out_.Line(line_);
}

void CsvRenderer::WriteRow(std::span<const Cell> cells) {
  line_.clear();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line_ += ',';
    const Cell& cell = cells[i];
    switch (cell.kind) {
      // A missing value leaves its field empty, so two adjacent commas mark it.
      case Cell::Kind::kMissing: break;
      case Cell::Kind::kText: AppendCsvField(line_, cell.text); break;
      case Cell::Kind::kList: AppendCsvField(line_, ViaText(cell.list)); break;
    }
  }
  line_ += '\r';
  out_.Line(line_);
}

void AppendCsvField(std::string& out, std::string_view text) {
  // A field is quoted only if it holds a comma, quote, CR or LF. Otherwise every ASCII byte is
  // copied as it stands and only undecodable bytes change. Inside quotes each '"' is sent to the
  // escape and doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    AppendValidUtf8(
        out, text, [](char) { return true; }, [](std::string& to, std::string_view bytes, char32_t) { to += bytes; });
    return;
  }
  out += '"';
  AppendValidUtf8(
      out, text, [](char c) { return c != '"'; },
      [](std::string& to, std::string_view bytes, char32_t c) {
        if (c == '"') to += '"';
        to += bytes;
      });
  out += '"';
}

}  // namespace tessarow::report
