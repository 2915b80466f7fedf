/*
 * Writes each row as one JSON object on one line, keyed by column name. Texts become JSON strings,
 * lists become arrays and missing values become null.
 */
#include "report/json_lines_renderer.h"

namespace tessarow::report {

JsonLinesRenderer::JsonLinesRenderer(LineSink& out, DataTable table) : DataRenderer(out, std::move(table)) {
  for (Column column : table_.columns()) {
    // Each key is prebuilt with its leading separator: "{"kind":" for the first column and
    // ",\"account\":" for later ones. WriteRow then only concatenates the keys and values and
    // closes with '}'.
    std::string& key = keys_.emplace_back(keys_.empty() ? "{" : ",");
    AppendJsonString(key, ColumnName(column));
    key += ':';
  }
}

void JsonLinesRenderer::WriteRow(std::span<const Cell> cells) {
  line_.clear();
  for (size_t i = 0; i < cells.size(); ++i) {
    line_ += keys_[i];
    const Cell& cell = cells[i];
    switch (cell.kind) {
      case Cell::Kind::kMissing: line_ += "null"; break;
      case Cell::Kind::kText: AppendJsonString(line_, cell.text); break;
      case Cell::Kind::kList:
        line_ += '[';
        for (size_t j = 0; j < cell.list.size(); ++j) {
          if (j > 0) line_ += ',';
          AppendJsonString(line_, cell.list[j]);
        }
        line_ += ']';
        break;
    }
  }
  line_ += '}';
  out_.Line(line_);
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  auto plain = [](char c) { return c >= 0x20 && c != '"' && c != '\\'; };
  AppendValidUtf8(out, text, plain, [](std::string& to, std::string_view bytes, char32_t c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
      case '"': to += "\\\""; return;
      case '\\': to += "\\\\"; return;
      case '\n': to += "\\n"; return;
      case '\r': to += "\\r"; return;
      case '\t': to += "\\t"; return;
      default:
        if (c < 0x20) {
          to += "\\u00";
          to += kHex[c >> 4];
          to += kHex[c & 0xF];
          return;
        }
        to += bytes;
    }
  });
  out += '"';
}

}  // namespace tessarow::report
