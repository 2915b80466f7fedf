/*
 * Empty text means no wait limit; any other text must be a whole number up to a day.
 */
#include "settings/wait_limit.h"

#include "settings/settings.h"

namespace tessarow::settings {

std::optional<int> ParseWaitLimit(std::string_view text) {
  if (text.empty()) return 0;
  return ParseWholeNumber(text, kMaxWaitLimitSeconds);
}

}  // namespace tessarow::settings
