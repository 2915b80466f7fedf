#include "settings/wait_limit.h"

namespace tessarow::settings {

std::optional<int> ParseWaitLimit(std::string_view text) {
  if (text.empty()) return 0;
  int seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    if (seconds > kMaxWaitLimitSeconds) return std::nullopt;
  }
  if (seconds < 1) return std::nullopt;
  return seconds;
}

}  // namespace tessarow::settings
