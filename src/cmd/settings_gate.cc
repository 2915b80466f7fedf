#include "cmd/settings_gate.h"

#include <string>

#include "base/exit.h"
#include "base/output.h"
#include "settings/wait_limit.h"

namespace tessarow::cmd {

void LoadSettingsFile(std::string_view configFlagValue) {
  auto loaded = settings::LoadSettings(settings::TheSettings(), configFlagValue, settings::CurrentHomeLookup());
  if (!loaded) base::ExitWithErrorReport(loaded.error().message);
  if (*loaded) base::WriteErr("Using config file: " + **loaded + "\n");
}

std::optional<settings::Credentials> readCredentials() {
  std::optional<settings::Credentials> credentials = settings::ReadCredentials();
  if (!credentials) base::PrintLine("Please configure your credentials with the configure command");
  return credentials;
}

int readLookupWindow() {
  std::optional<int> window = settings::ParseLookupWindow(settings::GetSetting(settings::kLookupWindowKey));
  if (!window) {
    base::ExitWithErrorReport("the setting ldapwindow (LDAPWINDOW) must be a whole number from 1 to " +
                              std::to_string(settings::kMaxLookupWindow));
  }
  return *window;
}

std::chrono::seconds readWaitLimit() {
  std::optional<int> seconds = settings::ParseWaitLimit(settings::GetSetting(settings::kWaitLimitKey));
  if (!seconds) {
    base::ExitWithErrorReport("the setting ldaptimeout (LDAPTIMEOUT) must be a whole number of seconds from 1 to " +
                              std::to_string(settings::kMaxWaitLimitSeconds));
  }
  return std::chrono::seconds(*seconds);
}

}  // namespace tessarow::cmd
