#include "settings/password_command.h"

#include "settings/home_directory.h"

namespace tessarow::settings {

std::expected<std::string, ReadError> RunPasswordCommand(const std::string& command) {
  auto output = CaptureOutput({"/bin/sh", "-c", command}, ChildStandardError::kOurs);
  if (!output) return std::unexpected(output.error());
  std::string password = std::move(*output);
  // `pass`, `secret-tool` and `security` end the secret with one line feed;
  // any other byte, a carriage return or a second line feed, is the secret's.
  if (password.ends_with('\n')) password.pop_back();
  if (password.empty()) return std::unexpected(ReadError{"no output (exit status 0)"});
  return password;
}

}  // namespace tessarow::settings
