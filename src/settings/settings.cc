#include "settings/settings.h"

namespace settings {

// Placeholder until the settings loader lands.
void InitConfig(std::string_view) {}
std::string GetSetting(std::string_view) { return {}; }
std::optional<Credentials> readCredentials() { return std::nullopt; }

}  // namespace settings
