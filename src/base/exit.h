// How the process ends: the one exit every path takes, the two ways it ends
// with exit status 1, and the time-stamped log line that the second one
// shares with non-fatal notices.
#pragma once

#include <string_view>

namespace tessarow::base {

// Writes the report lines still held back (base/output.h), runs the hook
// that comes before standard error is written (a status line is erased),
// then ends the process with `status` at once. Everything else the program
// writes has reached its file descriptor by then: there are no stdio or
// iostream buffers to flush, and the destructors of static objects only free
// memory, so they are skipped, and with them the C library's exit handlers
// (about 13 k instructions of a 230 k TAB press). Anything that ever holds
// output back must be flushed here, before the exit.
[[noreturn]] void ExitProcess(int status);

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
