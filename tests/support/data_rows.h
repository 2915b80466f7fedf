// A report in a data format as a real parser reads it (Python's json and csv
// modules, tests/support/data_rows.py): one line per row, "name=value"
// joined by " | ", a JSON null as <null>; a CSV of the header alone as
// "header: ..." . A parse or form failure fails the test.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace testing_support {

inline std::vector<std::string> DataRows(const std::string& format, const std::string& data) {
  ProcessOptions options;
  options.input = data;
  ProcessResult parsed = RunProcess({"python3", TESSAROW_SOURCE_DIR "/tests/support/data_rows.py", format}, options);
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  std::vector<std::string> rows;
  std::istringstream lines(parsed.out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

}  // namespace testing_support
