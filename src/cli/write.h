// Writing command output to standard output, with the failure as a value.
#pragma once

#include <expected>
#include <string_view>

#include "cli/command.h"

namespace tessarow::cli {

// From now on a write to a pipe whose reader has gone fails with EPIPE
// instead of killing the process, so that the failure can be reported.
void IgnoreBrokenPipe();

// Writes all of `text` to standard output; on failure the error names the
// stream and the system's reason.
std::expected<void, Error> WriteStdout(std::string_view text);

// Writes a help text to standard output. Help is never a failure: when the
// write fails, the reason goes to standard error and the run goes on.
void WriteHelpOutput(std::string_view text);

}  // namespace tessarow::cli
