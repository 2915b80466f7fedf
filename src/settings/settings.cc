/*
 * Keeps one process-wide settings store, fills it from a settings file through LoadSettings, and
 * answers lookups with an environment variable ahead of the file when overrides are on. On a store
 * that has never been loaded, LookupSetting finds nothing in the file and reads no environment,
 * since the overrides start off.
 */
#include "settings/settings.h"

#include <cstdlib>

#include "settings/settings_file.h"

namespace tessarow::settings {

Settings& TheSettings() {
  // Built on first use, so nothing runs before main.
  static Settings store;
  return store;
}

std::expected<std::optional<std::string>, ReadError> LoadSettings(Settings& store, std::string_view configFlagValue,
                                                                  const HomeLookup& lookup) {
  // Clearing first means a second load never keeps values or an error from an earlier file; a
  // home-directory failure returns before the overrides are switched on.
  store.fileValues = {};
  store.fileError = {};
  store.fileOutcome = FileOutcome::kNotLoaded;
  if (!configFlagValue.empty()) {
    store.filePath = configFlagValue;
  } else {
    auto home = FindHomeDirectory(lookup);
    if (!home) return std::unexpected(home.error());
    store.searchDirectory = AbsoluteCleanPath(*home);
    store.searchName = ".tessarow";
    store.filePath.clear();
  }
  store.environmentOverrides = true;

  std::string path = store.filePath;
  if (path.empty()) {
    std::optional<std::string> found = FindSettingsFile(store.searchDirectory, store.searchName);
    if (!found) {
      store.fileOutcome = FileOutcome::kNotFound;
      return std::nullopt;
    }
    path = std::move(*found);
  }
  store.filePath = path;
  auto values = ReadSettingsFile(path);
  if (!values) {
    store.fileOutcome = values.error().outcome;
    store.fileError = std::move(values.error().error);
    return std::nullopt;
  }
  store.fileOutcome = FileOutcome::kRead;
  store.fileValues = std::move(*values);
  return path;
}

std::string LookupSetting(const Settings& store, std::string_view key) {
  std::string lower = LowerAscii(key);
  if (store.environmentOverrides) {
    // Key "LdapUser" reads variable LDAPUSER; a variable that is set but empty falls through to
    // the file.
    const char* value = std::getenv(UpperAscii(lower).c_str());
    if (value && *value) return value;
  }
  const Value* value = FindEntry(store.fileValues, lower);
  return value ? ValueText(*value) : std::string();
}

std::string GetSetting(std::string_view key) { return LookupSetting(TheSettings(), key); }

std::optional<int> ParseWholeNumber(std::string_view text, int max) {
  if (text.empty()) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
    // Checking after each digit keeps the number at most `max`, so with max 256 "300" fails at its
    // last digit, "0" fails the lower bound and "007" gives 7.
    if (number > max) return std::nullopt;
  }
  if (number < 1) return std::nullopt;
  return number;
}

std::optional<int> ParseLookupWindow(std::string_view text) {
  if (text.empty()) return 1;
  return ParseWholeNumber(text, kMaxLookupWindow);
}

}  // namespace tessarow::settings
