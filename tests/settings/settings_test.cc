#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "scoped_env.h"
#include "support/process.h"

namespace tessarow::settings {
namespace {

using settings_test::ScopedEnv;
using testing_support::TempDir;

const HomeLookup kNoHomeNeeded{"/nonexistent-home", 0};

TEST(LookupSetting, EnvironmentFirstWhenSetAndNotEmpty) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml",
                                   "tessarow_test_set: from file\n"
                                   "tessarow_test_empty: from file\n"
                                   "tessarow_test_unset: from file\n");
  ScopedEnv env;
  env.Set("TESSAROW_TEST_SET", " from env ");
  env.Set("TESSAROW_TEST_EMPTY", "");
  env.Unset("TESSAROW_TEST_UNSET");
  env.Set("TESSAROW_TEST_ONLY_ENV", "env only");

  Settings store;
  ASSERT_EQ(LoadSettings(store, path, kNoHomeNeeded), path);
  EXPECT_TRUE(store.environmentOverrides);
  EXPECT_EQ(LookupSetting(store, "tessarow_test_set"), " from env ");
  EXPECT_EQ(LookupSetting(store, "TESSAROW_TEST_SET"), " from env ");
  EXPECT_EQ(LookupSetting(store, "tessarow_test_empty"), "from file");
  EXPECT_EQ(LookupSetting(store, "tessarow_test_unset"), "from file");
  EXPECT_EQ(LookupSetting(store, "tessarow_test_only_env"), "env only");
  EXPECT_EQ(LookupSetting(store, "tessarow_test_nowhere"), "");

  // Consulted at each lookup, not copied when loading.
  env.Set("TESSAROW_TEST_UNSET", "later");
  EXPECT_EQ(LookupSetting(store, "tessarow_test_unset"), "later");

  // Before loading the overrides are off.
  Settings fresh;
  EXPECT_EQ(LookupSetting(fresh, "tessarow_test_set"), "");
}

TEST(LoadSettings, FlagValueIsThePathUnchanged) {
  TempDir dir;
  dir.WriteFile("settings.json", R"({"LDAPUSER": "u", "ldapserv": "s:1"})");
  ScopedEnv env;
  env.Unset("LDAPUSER");
  env.Unset("LDAPSERV");
  const std::string unclean = dir.path() + "//./settings.json";
  Settings store;
  EXPECT_EQ(LoadSettings(store, unclean, kNoHomeNeeded), unclean);
  EXPECT_EQ(LookupSetting(store, "ldapuser"), "u");
  EXPECT_EQ(LookupSetting(store, "ldapserv"), "s:1");
  // "~" and "$" are not expanded.
  Settings tilde;
  EXPECT_EQ(LoadSettings(tilde, "~/settings.json", kNoHomeNeeded), std::nullopt);
  EXPECT_TRUE(tilde.environmentOverrides);
}

TEST(LoadSettings, EmptyFlagSearchesTheCleanedHomeDirectory) {
  TempDir home;
  home.WriteFile(".tessarow.yaml", "ldapuser: from yaml\n");
  home.WriteFile(".tessarow.json", R"({"ldapuser": "from json"})");
  ScopedEnv env;
  env.Unset("LDAPUSER");
  Settings store;
  auto loaded = LoadSettings(store, "", {home.path() + "//./", 0});
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, home.path() + "/.tessarow.json");
  EXPECT_EQ(store.searchDirectory, home.path());
  EXPECT_EQ(store.searchName, ".tessarow");
  EXPECT_EQ(LookupSetting(store, "ldapuser"), "from json");

  TempDir empty;
  Settings none;
  EXPECT_EQ(LoadSettings(none, "", {empty.path(), 0}), std::nullopt);
  EXPECT_TRUE(none.environmentOverrides);
}

TEST(LoadSettings, HomeDirectoryFailureIsReturned) {
  TempDir bin;
  ScopedEnv env;
  env.Set("PATH", bin.path());
  Settings store;
  auto loaded = LoadSettings(store, "", {std::nullopt, 1234});
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().message, "getent: No such file or directory");
}

TEST(LoadSettings, ABrokenFileGivesNoValuesAtAll) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml",
                                   "ldapuser: u\nldappass: p\nldapserv: s\n"
                                   "broken: [unclosed\n");
  ScopedEnv env;
  env.Unset("LDAPUSER");
  Settings store;
  EXPECT_EQ(LoadSettings(store, path, kNoHomeNeeded), std::nullopt);
  EXPECT_EQ(LookupSetting(store, "ldapuser"), "");
  EXPECT_TRUE(store.fileValues.entries.empty());
}

}  // namespace
}  // namespace tessarow::settings
