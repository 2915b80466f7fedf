// Reading a man page the way its readers do: Debian's formatters with their
// warnings on, and man itself.
#pragma once

#include <string>
#include <vector>

namespace package_testing {

// One formatter's complaints about the page at `path`: what it wrote and how
// it ended, when that was anything but a silent success.
struct Complaint {
  std::string formatter;
  std::string text;
};

// Runs groff -man -ww, mandoc -T lint and man --warnings (what lintian runs)
// over the page, plain or gzipped, and returns every complaint.
std::vector<Complaint> FormatterComplaints(const std::string& path);

// The page as man shows it, lines up to `width` columns wide.
std::string Rendered(const std::string& path, int width = 200);

}  // namespace package_testing
