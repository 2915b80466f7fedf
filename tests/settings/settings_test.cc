/*
 * Tests of LoadSettings, LookupSetting and ParseLookupWindow against real files written into
 * temporary directories. Each test loads a file into a Settings store, with a HomeLookup that
 * gives a home directory or a user id, and then reads values through LookupSetting. LookupSetting
 * consults the environment at every call, ahead of the file. ScopedEnv sets and unsets the
 * variables a test depends on. LoadSettings yields the path it read, nothing when no file was
 * read, or an error when the home directory cannot be found.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "scoped_env.h"
#include "support/process.h"

namespace tessarow::settings {
namespace {

using settings_test::ScopedEnv;
using testing_support::TempDir;

// Passed wherever a non-empty path is given and no home search is expected; the directory named
// here does not exist.
const HomeLookup kNoHomeNeeded{"/nonexistent-home", 0};

// A variable that is set and not empty wins, and its surrounding spaces are kept. An empty
// variable falls back to the file. The case of the lookup key does not matter, a variable with no
// file key still counts, and a key found nowhere gives "".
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
  // Loading switches environmentOverrides on. The fresh store below shows that without it, even a
  // set variable gives "".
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

// The returned path is the argument itself with its "//./" intact. The JSON key "LDAPUSER" is
// found under lower case. Both variables are unset, so the values must come from the file.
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
  // "~" is taken literally, so no file is found and the result is nullopt. environmentOverrides is
  // still set, so the variables keep working when no file was read.
  EXPECT_EQ(LoadSettings(tilde, "~/settings.json", kNoHomeNeeded), std::nullopt);
  EXPECT_TRUE(tilde.environmentOverrides);
}

// With an empty path the home directory is searched. .tessarow.json is chosen over .tessarow.yaml.
// The "//./" in the home path is cleaned both in the returned path and in searchDirectory.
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
  // A home directory with no .tessarow file gives nullopt, and the overrides stay on.
  EXPECT_EQ(LoadSettings(none, "", {empty.path(), 0}), std::nullopt);
  EXPECT_TRUE(none.environmentOverrides);
}

// No home directory is given, so the loader runs getent for the id. PATH points at an empty
// directory, so the returned error is getent's failure to start.
TEST(LoadSettings, HomeDirectoryFailureIsReturned) {
  TempDir bin;
  ScopedEnv env;
  env.Set("PATH", bin.path());
  Settings store;
  auto loaded = LoadSettings(store, "", {std::nullopt, 1234});
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().message, "getent: No such file or directory");
}

// The three good keys before the syntax error do not survive: fileValues stays empty and the
// lookup gives "".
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

// Only ASCII digits are accepted, leading zeros allowed, with a value from 1 to 256, and empty
// means 1. Signs, spaces, other bases, fractions, digit strings too long for any integer and any
// other bytes give nullopt.
TEST(ParseLookupWindow, DecimalFromOneTo256OrUnset) {
  struct Case {
    std::string_view text;
    std::optional<int> window;
  };
  const Case cases[] = {
      {"", 1},  // unset: one at a time
      {"1", 1},          {"2", 2},           {"32", 32},        {"256", 256},       {"0032", 32},
      {"0", std::nullopt},   {"000", std::nullopt}, {"257", std::nullopt},  {"1000", std::nullopt},
      {"-1", std::nullopt},  {"+32", std::nullopt}, {" 32", std::nullopt},  {"32 ", std::nullopt},
      {"3 2", std::nullopt}, {"32.5", std::nullopt}, {"0x20", std::nullopt}, {"abc", std::nullopt},
      {"true", std::nullopt}, {"99999999999999999999", std::nullopt}, {"\xd9\xa3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLookupWindow(c.text), c.window) << "'" << c.text << "'";
}

// The file's own types reach the window through their text: a number and the
// same digits as text are alike; what YAML reads as another number is that
// number; null or nothing is unset.
TEST(ParseLookupWindow, TypedFileValues) {
  struct Case {
    const char* file;
    const char* content;
    std::optional<int> window;
  };
  // Non-decimal YAML integers go through their value: 0x20 and the octal 040 are both 32. 32.0 is
  // a float whose shortest text is "32", so it gives 32. "on" becomes "true" and is refused. ~ and
  // '' give empty text, which means 1. The INI value 0 is no setting at all, so the window is 1.
  const Case cases[] = {
      {"c.yaml", "ldapwindow: 32\n", 32},
      {"c.yaml", "ldapwindow: '32'\n", 32},
      {"c.yaml", "LDAPWINDOW: 0x20\n", 32},
      {"c.yaml", "ldapwindow: 040\n", 32},  // YAML 1.1 octal
      {"c.yaml", "ldapwindow: 32.0\n", 32},
      {"c.yaml", "ldapwindow: 32.5\n", std::nullopt},
      {"c.yaml", "ldapwindow: on\n", std::nullopt},
      {"c.yaml", "ldapwindow: -8\n", std::nullopt},
      {"c.yaml", "ldapwindow: ~\n", 1},
      {"c.yaml", "ldapwindow: ''\n", 1},
      {"c.json", R"({"ldapwindow": 32})", 32},
      {"c.json", R"({"ldapwindow": "32"})", 32},
      {"c.json", R"({"ldapwindow": 257})", std::nullopt},
      {"c.toml", "ldapwindow = 32\n", 32},
      {"c.toml", "ldapwindow = \"32\"\n", 32},
      {"c.env", "LDAPWINDOW=32\n", 32},
      {"c.ini", "ldapwindow = 0\n", 1},  // keys in sections: none is a setting
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir.WriteFile(c.file, c.content);
    ScopedEnv env;
    env.Unset("LDAPWINDOW");
    Settings store;
    ASSERT_EQ(LoadSettings(store, path, kNoHomeNeeded), path) << c.content;
    EXPECT_EQ(ParseLookupWindow(LookupSetting(store, kLookupWindowKey)), c.window) << c.file << ": " << c.content;
    // The variable, when set and not empty, stands for the file.
    env.Set("LDAPWINDOW", "8");
    EXPECT_EQ(ParseLookupWindow(LookupSetting(store, kLookupWindowKey)), 8) << c.content;
    env.Set("LDAPWINDOW", "");
    EXPECT_EQ(ParseLookupWindow(LookupSetting(store, kLookupWindowKey)), c.window) << c.content;
  }
}

}  // namespace
}  // namespace tessarow::settings
