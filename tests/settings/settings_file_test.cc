/*
 * Tests how a settings file is chosen and read. The extension comes from the last path element and
 * picks a reader by exact, case-sensitive match. FindSettingsFile tries the base name with each
 * extension in a fixed order. ReadSettingsFile refuses files with a wrong extension or that are
 * missing, too large or not regular files.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "entry_text.h"
#include "support/process.h"

namespace tessarow::settings {
namespace {

using settings_test::At;
using testing_support::TempDir;

// A leading dot counts, so ".tessarow" has extension "tessarow". A trailing dot gives an empty
// extension, and a dot in a directory name is ignored.
TEST(ExtensionOf, LastDotOfLastElement) {
  struct Case {
    const char* path;
    const char* extension;
  };
  const Case cases[] = {
      {"config.yaml", "yaml"}, {"/a/b/c.d.json", "json"}, {"dir.yaml/file", ""}, {"file", ""},
      {"file.", ""},           {".tessarow", "tessarow"}, {"x.YAML", "YAML"},   {"./rel/x.env", "env"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
}

TEST(ReaderFor, ExactExtensionsOnly) {
  for (std::string_view extension : SupportedExtensions()) EXPECT_NE(ReaderFor(extension), nullptr) << extension;
  for (const char* extension : {"YAML", "Json", "yaml ", "", "conf", "cfg", "txt", "ENV"})
    EXPECT_EQ(ReaderFor(extension), nullptr) << extension;
}

// Each added file outranks the last: toml over yaml over yml over ini. A file with no extension is
// never chosen, and a directory with a supported name is passed over.
TEST(FindSettingsFile, ExtensionOrderDecidesAndDirectoriesAreSkipped) {
  TempDir dir;
  EXPECT_EQ(FindSettingsFile(dir.path(), ".tessarow"), std::nullopt);
  dir.WriteFile(".tessarow", "ldapuser: bare\n");
  EXPECT_EQ(FindSettingsFile(dir.path(), ".tessarow"), std::nullopt) << "a file without extension is never taken";
  dir.WriteFile(".tessarow.ini", "");
  EXPECT_EQ(FindSettingsFile(dir.path(), ".tessarow"), dir.path() + "/.tessarow.ini");
  dir.WriteFile(".tessarow.yml", "");
  EXPECT_EQ(FindSettingsFile(dir.path(), ".tessarow"), dir.path() + "/.tessarow.yml");
  dir.WriteFile(".tessarow.yaml", "");
  EXPECT_EQ(FindSettingsFile(dir.path(), ".tessarow"), dir.path() + "/.tessarow.yaml");
  ASSERT_EQ(mkdir((dir.path() + "/.tessarow.json").c_str(), 0700), 0);
  EXPECT_EQ(FindSettingsFile(dir.path(), ".tessarow"), dir.path() + "/.tessarow.yaml");
  dir.WriteFile(".tessarow.toml", "");
  EXPECT_EQ(FindSettingsFile(dir.path(), ".tessarow"), dir.path() + "/.tessarow.toml");
}

TEST(ReadSettingsFile, FailuresGiveNoValues) {
  TempDir dir;
  const std::string good = "ldapuser: u\n";
  // big.yaml is over kMaxFileBytes by its padding alone, so size is checked even for valid YAML.
  const std::string paths[] = {
      dir.WriteFile("upper.YAML", good),
      dir.WriteFile("noext", good),
      dir.WriteFile("other.conf", good),
      dir.path() + "/missing.yaml",
      dir.WriteFile("big.yaml", good + "pad: '" + std::string(kMaxFileBytes, 'x') + "'\n"),
  };
  for (const std::string& path : paths) EXPECT_FALSE(ReadSettingsFile(path).has_value()) << path;
  ASSERT_EQ(mkdir((dir.path() + "/dir.yaml").c_str(), 0700), 0);
  EXPECT_FALSE(ReadSettingsFile(dir.path() + "/dir.yaml").has_value());

  // The same content in a ".yml" file reads, so the refusals above come from name, size or kind,
  // not content.
  auto read = ReadSettingsFile(dir.WriteFile("ok.yml", good));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(At(*read, "ldapuser"), "u");
}

}  // namespace
}  // namespace tessarow::settings
