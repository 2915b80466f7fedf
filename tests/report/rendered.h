// Runs a report into the real renderers and gives what they wrote: the text
// report, or the rows as JSON Lines. `report` takes a renderer and gives the
// report's result; a failure is kept beside what was written before it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report/data_table.h"
#include "report/json_lines_renderer.h"
#include "report/line_sink.h"
#include "report/text_renderer.h"

namespace report_testing {

struct Rendered {
  std::string out;
  std::optional<std::string> failure;  // the error's text
};

template <typename Result>
std::optional<std::string> FailureOf(const Result& result) {
  if (!result) return result.error().Text();
  return std::nullopt;
}

template <typename Report>
Rendered Text(const Report& report, bool showEmail = false) {
  tessarow::report::StringLines lines;
  tessarow::report::TextRenderer out(lines, showEmail);
  std::optional<std::string> failure = FailureOf(report(out));
  return {lines.text(), failure};
}

template <typename Report>
Rendered Rows(tessarow::report::Table table, bool via, const Report& report) {
  tessarow::report::StringLines lines;
  tessarow::report::JsonLinesRenderer out(lines, tessarow::report::DataTable(table, {.via = via}));
  std::optional<std::string> failure = FailureOf(report(out));
  return {lines.text(), failure};
}

}  // namespace report_testing
