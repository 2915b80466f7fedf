#include "cli/write.h"

#include <unistd.h>

#include <string>

#include "base/output.h"

namespace cli {

std::expected<void, Error> WriteStdout(std::string_view text) {
  std::string reason;
  if (tessarow::WriteAll(STDOUT_FILENO, text, &reason)) return {};
  return std::unexpected(Error{"write /dev/stdout: " + reason});
}

void WriteHelpOutput(std::string_view text) {
  if (auto written = WriteStdout(text); !written) tessarow::WriteErr(written.error().text + "\n");
}

}  // namespace cli
