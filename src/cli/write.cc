#include "cli/write.h"

#include <signal.h>

#include <string>

#include "base/output.h"

namespace tessarow::cli {

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

std::expected<void, Error> WriteStdout(std::string_view text) {
  // Help texts and scripts are the last thing a run writes: nothing else is
  // affected by letting the write fail rather than the signal end the process.
  IgnoreBrokenPipe();
  std::string reason;
  if (base::WriteOut(text, &reason)) return {};
  return std::unexpected(Error{"write /dev/stdout: " + reason});
}

void WriteHelpOutput(std::string_view text) {
  if (auto written = WriteStdout(text); !written) base::WriteErr(written.error().text + "\n");
}

}  // namespace tessarow::cli
