/*
 * Tests path cleaning and home-directory lookup. The lookup uses HOME if set and non-empty, else a
 * passwd entry from getent, else the home that "sh -c 'cd && pwd'" prints. Shell scripts in a
 * temporary PATH stand in for those programs, so each failure message can be checked.
 */
#include "settings/home_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scoped_env.h"
#include "support/process.h"

namespace tessarow::settings {
namespace {

using settings_test::ScopedEnv;
using testing_support::TempDir;

// Writes an executable shell script `name` into `dir`.
void WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
  // Mode 0755 lets the PATH search run the script. An ASSERT failure here ends only this helper,
  // not the calling test.
  std::string path = dir.WriteFile(name, "#!/bin/sh\n" + body);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// Cleaning is purely textual. Leading ".." is kept for a relative path but dropped at the root,
// and an empty path gives ".".
TEST(CleanPath, ShortestEquivalentForm) {
  struct Case {
    const char* path;
    const char* clean;
  };
  const Case cases[] = {
      {"/home/user", "/home/user"}, {"/home/user/", "/home/user"}, {"//home//user//", "/home/user"},
      {"/home/./user/.", "/home/user"}, {"/home/x/../user", "/home/user"}, {"/../..", "/"},
      {"/", "/"}, {"a/../../b", "../b"}, {"", "."}, {"./", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPath(c.path), c.clean) << c.path;
}

TEST(AbsoluteCleanPath, RelativeAgainstWorkingDirectory) {
  char* cwd = getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  std::string here = cwd;
  free(cwd);
  EXPECT_EQ(AbsoluteCleanPath("sub/./dir/"), CleanPath(here + "/sub/dir"));
  EXPECT_EQ(AbsoluteCleanPath("/x//y/"), "/x/y");
}

// HOME is returned exactly as given, neither cleaned nor made absolute.
TEST(FindHomeDirectory, HomeVariableWinsWhenNotEmpty) {
  EXPECT_EQ(FindHomeDirectory({"/some/home", 0}), "/some/home");
  EXPECT_EQ(FindHomeDirectory({"relative/", 0}), "relative/");
}

// With HOME unset or empty the passwd entry, then the shell, are asked; the
// PATH given to the test decides which programs exist.
TEST(FindHomeDirectory, ProgramsAndTheirFailures) {
  TempDir bin;
  ScopedEnv env;
  env.Set("PATH", bin.path());

  // PATH holds only the empty temporary directory, so getent cannot be found.
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}).error().message, "getent: No such file or directory");
  EXPECT_EQ(FindHomeDirectory({"", 1234}).error().message, "getent: No such file or directory");

  // The script exits 9 unless called with "passwd" and the uid, so uid 99 giving status 9 shows
  // the uid is passed.
  WriteScript(bin, "getent", "[ \"$1 $2\" = 'passwd 1234' ] || exit 9\nexit 2\n");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}).error().message, "exit status 2");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 99}).error().message, "exit status 9");

  // The sixth colon field is taken. Blanks around the whole line are trimmed, while the space
  // inside the field stays.
  WriteScript(bin, "getent", "echo '  user:x:1234:1234:Some User:/home/from passwd:/bin/sh:extra  '\n");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}), "/home/from passwd");

  // Fewer than six fields: the shell is asked next.
  WriteScript(bin, "getent", "echo 'user:x:1234:1234:gecos'\n");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}).error().message, "sh: No such file or directory");
  // Output is trimmed of surrounding blanks and newlines.
  WriteScript(bin, "sh", "[ \"$1\" = -c ] && [ \"$2\" = 'cd && pwd' ] || exit 5\nprintf '\\n  /home/from shell \\n'\n");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}), "/home/from shell");
  WriteScript(bin, "sh", "echo '   '\n");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}).error().message, "blank output when reading home directory");
  WriteScript(bin, "sh", "exit 3\n");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}).error().message, "exit status 3");
  // A process ended by a signal is reported by signal name, not exit status.
  WriteScript(bin, "sh", "kill -9 $$\n");
  EXPECT_EQ(FindHomeDirectory({std::nullopt, 1234}).error().message, "signal: killed");
}

// cat ends at once because standard input is the null device, and only standard output is
// captured.
TEST(CaptureOutput, StandardInputAndErrorOnTheNullDevice) {
  auto out = CaptureOutput({"/bin/sh", "-c", "cat; echo out; echo err >&2"});
  ASSERT_TRUE(out.has_value()) << out.error().message;
  EXPECT_EQ(*out, "out\n");
}

}  // namespace
}  // namespace tessarow::settings
