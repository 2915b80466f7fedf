// The two ways the process ends with exit status 1, and the time-stamped log
// line that the second one shares with non-fatal notices. Each writes the
// report lines still held back (base/output.h) before its own line.
#pragma once

#include <string_view>

namespace tessarow::base {

// The command line's error report: "Error: <text>\n" on standard error, then
// exit status 1.
[[noreturn]] void ExitWithErrorReport(std::string_view text);

// The fatal-error facility: "YYYY/MM/DD HH:MM:SS <text>" (local time) on
// standard error, a line feed added unless the text ends in one, then exit
// status 1.
[[noreturn]] void Fatal(std::string_view text);

// The same time-stamped line without ending the process.
void LogLine(std::string_view text);

}  // namespace tessarow::base
