/*
 * Runs a built man page through outside tools. FormatterComplaints runs three commands under bash
 * and keeps a Complaint for each one that exits non-zero or prints anything; Rendered returns
 * man's text at a given width and locale, failing the calling test on any error output.
 */
#include "man_page.h"

#include <gtest/gtest.h>

#include "support/process.h"

namespace package_testing {

using testing_support::ProcessResult;
using testing_support::RunProcess;

std::vector<Complaint> FormatterComplaints(const std::string& path) {
  // groff and mandoc read roff only, so a gzipped page goes through zcat.
  std::string roff = "zcat -f \"$1\" | ";
  struct Formatter {
    const char* name;
    std::string command;
  };
  const Formatter formatters[] = {
      {"groff", roff + "groff -man -ww -z"},
      {"mandoc", roff + "mandoc -T lint -W warning"},
      {"man", "man --warnings -E UTF-8 -l -Tutf8 -Z \"$1\" >/dev/null"},
  };
  std::vector<Complaint> complaints;
  for (const Formatter& formatter : formatters) {
    // The path arrives as $1, with bash as $0, so it is never spliced into the script text;
    // pipefail makes a failing zcat fail the whole pipeline.
    ProcessResult result = RunProcess({"bash", "-c", "set -o pipefail; " + formatter.command, "bash", path});
    if (result.status != 0 || !result.out.empty() || !result.err.empty()) {
      complaints.push_back({formatter.name, "status " + std::to_string(result.status) + "\n" + result.out + result.err});
    }
  }
  return complaints;
}

std::string Rendered(const std::string& path, int width) {
  testing_support::ProcessOptions options;
  options.env["MANWIDTH"] = std::to_string(width);
  options.env["MAN_KEEP_FORMATTING"] = std::nullopt;
  options.env["LANG"] = "C.UTF-8";
  ProcessResult result = RunProcess({"man", "-l", path}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.out;
}

}  // namespace package_testing
