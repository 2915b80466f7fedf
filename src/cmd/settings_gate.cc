#include "cmd/settings_gate.h"

#include <string>
#include <vector>

#include "base/exit.h"
#include "base/output.h"
#include "cmd/settings_explanation.h"
#include "settings/password_command.h"
#include "settings/wait_limit.h"

namespace tessarow::cmd {
namespace {

// Whether --config named the settings file (set once by the loader).
bool fileNamed = false;

}  // namespace

void LoadSettingsFile(std::string_view configFlagValue, bool named) {
  fileNamed = named;
  // Only the search (--config given empty) starts from the home directory:
  // asking HOME and the user id on every run cost 1,549 instructions of each
  // start, TAB presses included (callgrind, `tessarow __complete ""`).
  const settings::HomeLookup home = configFlagValue.empty() ? settings::CurrentHomeLookup() : settings::HomeLookup{};
  auto loaded = settings::LoadSettings(settings::TheSettings(), configFlagValue, home);
  if (!loaded) base::ExitWithErrorReport(loaded.error().message);
  if (*loaded) base::WriteErr("Using config file: " + **loaded + "\n");
}

settings::Credentials readCredentials() {
  const settings::Settings& store = settings::TheSettings();
  settings::Credentials credentials{settings::GetSetting("ldapuser"), settings::GetSetting("ldappass"),
                                    settings::GetSetting("ldapserv")};
  const std::string passwordCommand =
      credentials.password.empty() ? settings::GetSetting(settings::kPasswordCommandKey) : std::string();
  // All three are read before any is tested; a password command counts as a
  // password until it has run.
  std::vector<std::string_view> empty;
  if (credentials.user.empty()) empty.push_back(settings::kCredentialKeys[0]);
  if (credentials.password.empty() && passwordCommand.empty()) empty.push_back(settings::kCredentialKeys[1]);
  if (credentials.server.empty()) empty.push_back(settings::kCredentialKeys[2]);

  const std::string fileFailure = FileFailureText(store);
  if (!empty.empty()) {
    base::PrintLine("Please configure your credentials with the configure command");
    base::ExitWithErrorReport(fileFailure.empty() ? EmptySettingsText(store, empty) : fileFailure);
  }
  // A file the user named and that gave nothing is a mistake to show, even
  // when the environment makes up for it: the report would not be the one
  // asked for.
  if (fileNamed && !fileFailure.empty()) base::ExitWithErrorReport(fileFailure);

  if (credentials.password.empty()) {
    auto password = settings::RunPasswordCommand(passwordCommand);
    if (!password) {
      base::ExitWithErrorReport("the command of ldappasscmd (LDAPPASSCMD) gave no password: " +
                                password.error().message);
    }
    credentials.password = std::move(*password);
  }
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
