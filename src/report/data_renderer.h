// What the data renderers share: each row turned into its cells
// (report/data_table.h) and written whole, as one line of the sink, or not at
// all; the text report's other points (headings, messages) are no data and
// are not written. Every format is UTF-8: a directory value that is not
// valid UTF-8 is written with U+FFFD for each byte that does not decode, so
// the output can always be parsed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "report/data_table.h"
#include "report/line_sink.h"
#include "report/renderer.h"

namespace tessarow::report {

class DataRenderer : public Renderer {
 public:
  void Begin(Report /*report*/, std::string_view /*prefix*/) final {}
  void InputMissing() final {}
  void PersonUnknown() final {}
  void ListBegins() final {}
  void Account(const AccountRow& row) final;
  void RoleBegins(const RoleGroup& /*group*/) final {}
  void Member(const MemberRow& row) final;
  void RoleEnds() final {}
  void NoneFound() final {}

 protected:
  // The sink must outlive the renderer.
  DataRenderer(LineSink& out, DataTable table) : out_(out), table_(std::move(table)) {}

  // Writes one row, its cells in the order of the table's columns.
  virtual void WriteRow(std::span<const Cell> cells) = 0;

  LineSink& out_;
  const DataTable table_;

 private:
  std::vector<Cell> cells_;  // reused from row to row
};

// Appends `text` with every byte that does not decode as UTF-8 replaced by
// U+FFFD: runs of the ASCII bytes that `plain(byte)` accepts as they stand,
// every other character through `escape(out, bytes, character)`. Taking the
// plain runs whole instead of character by character, `accounts -a -o csv`
// over bench/run's 5,000 groups took 84.7 M instructions instead of 94.8 M,
// `-o json` 81.0 M instead of 92.5 M (callgrind).
template <typename Plain, typename Escape>
void AppendValidUtf8(std::string& out, std::string_view text, const Plain& plain, const Escape& escape) {
  while (!text.empty()) {
    size_t run = 0;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80 && plain(text[run])) ++run;
    if (run > 0) {
      out.append(text.data(), run);
      text.remove_prefix(run);
      continue;
    }
    base::Rune rune = base::DecodeRune(text);
    if (rune.valid) {
      escape(out, text.substr(0, rune.width), rune.value);
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
    }
    text.remove_prefix(rune.width);
  }
}

}  // namespace tessarow::report
