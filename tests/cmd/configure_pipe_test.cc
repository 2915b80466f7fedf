// `tessarow configure` with standard input on a pipe: no terminal, so the
// password question reads nothing and the next line answers the server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "configure_expectations.h"
#include "support/process.h"

namespace {

using namespace configure_expectations;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::RunTessarow;
using testing_support::TempDir;

testing_support::ProcessOptions In(const TempDir& dir, std::string input) {
  testing_support::ProcessOptions options;
  options.cwd = dir.path();
  options.input = std::move(input);
  options.env = {{"LDAPUSER", std::nullopt}, {"LDAPPASS", std::nullopt}, {"LDAPSERV", std::nullopt}};
  return options;
}

struct AnswerCase {
  std::string name;
  std::string input;
  std::string file;
};

TEST(ConfigurePipe, AnswersBecomeTheThreeLines) {
  const std::string longName(5000, 'n');
  const std::vector<AnswerCase> cases = {
      {"the next line answers the server", "bob\nsrv.example:636\n", File("bob" + kSuffix, "", "srv.example:636")},
      {"two empty answers", "\n\n", File(kSuffix, "", kDefaultServer)},
      {"a server answer cut by the end", "jane\nsrv:1", File("jane" + kSuffix, "", "srv:1")},
      {"carriage return and spaces stay", "alice\r\n srv:1 \r\n", File("alice\\u000D" + kSuffix, "", " srv:1 \\u000D")},
      {"quotes and backslashes", "a\"b\\c\n\"q\"\n", File("a\\\"b\\\\c" + kSuffix, "", "\\\"q\\\"")},
      {"an answer beyond the read buffer", longName + "\n\n", File(longName + kSuffix, "", kDefaultServer)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto result = RunTessarow({"configure"}, In(dir, c.input));
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, kAllPrompts) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_EQ(ReadFile(dir.path() + "/config.yaml"), c.file) << c.name;
    EXPECT_EQ(ModeOf(dir.path() + "/config.yaml"), 0600u) << c.name;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"}) << c.name;
  }
}

TEST(ConfigurePipe, ExistingFileIsReplacedAndGetsMode0600) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOldFile);
  chmod(path.c_str(), 0644);
  auto result = RunTessarow({"configure"}, In(dir, "new\n\n"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kAllPrompts);
  EXPECT_EQ(result.err, "Using config file: config.yaml\n");
  EXPECT_EQ(ReadFile(path), File("new" + kSuffix, "", kDefaultServer));
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
}

TEST(ConfigurePipe, ConfigFlagDoesNotMoveTheFileWritten) {
  TempDir dir;
  std::string other = dir.WriteFile("other.yaml", kOldFile);
  auto result = RunTessarow({"configure", "--config", "other.yaml"}, In(dir, "me\nhost:1\n"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Using config file: other.yaml\n");
  EXPECT_EQ(ReadFile(other), kOldFile);
  EXPECT_EQ(ReadFile(dir.path() + "/config.yaml"), File("me" + kSuffix, "", "host:1"));
}

TEST(ConfigurePipe, LinkedSettingsFileIsReplacedWhereItPoints) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/store");
  std::string real = dir.WriteFile("store/real.yaml", kOldFile);
  std::filesystem::create_symlink("store/real.yaml", dir.path() + "/config.yaml");
  auto result = RunTessarow({"configure"}, In(dir, "me\n\n"));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/config.yaml"));
  EXPECT_EQ(ReadFile(real), File("me" + kSuffix, "", kDefaultServer));
  EXPECT_EQ(ModeOf(real), 0600u);
  EXPECT_EQ(Names(dir.path() + "/store"), std::vector<std::string>{"real.yaml"});
}

TEST(ConfigurePipe, DirectoryNamedConfigYamlStopsBeforeTheFirstQuestion) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/config.yaml");
  auto result = RunTessarow({"configure"}, In(dir, "me\n\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(IsFatalLine(result.err, "open config.yaml: is a directory"));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
}

struct RefusalCase {
  std::string name;
  std::string input;
  std::string out;    // the questions asked before the refusal
  std::string fatal;  // the text of the fatal line
};

// An answer that is not UTF-8, an input that ends before an answer, or a
// file that cannot be written to the end, stops the set-up and leaves the old
// file exactly as it was.
TEST(ConfigurePipe, RefusedSetUpLeavesTheOldFileAndNoTemporary) {
  const std::vector<RefusalCase> cases = {
      {"input that ends at once", "", kUserPrompt + "\n", kNoUserAnswer},
      // Cut by the end after some bytes, the user name is still an answer;
      // the server question then finds the input at its end.
      {"no server line", "jane", kAllPrompts + "\n", kNoServerAnswer},
      {"no line after the user name", "jane\n", kAllPrompts + "\n", kNoServerAnswer},
      {"user name not UTF-8", "caf\xe9\nhost:1\n", kUserPrompt, "write config.yaml: the user name is not valid UTF-8"},
      {"server not UTF-8", "me\n\xc0\xaf\n", kAllPrompts, "write config.yaml: the server address is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.WriteFile("config.yaml", kOldFile);
    chmod(path.c_str(), 0644);
    auto result = RunTessarow({"configure"}, In(dir, c.input));
    EXPECT_EQ(result.out, c.out) << c.name;
    ExpectOldFileKept(result.status, result.err, c.fatal, dir.path(), c.name);
  }
}

// Standard input on the null device, as a script or a cron job may leave it:
// the first question gets no answer, and a working file is kept.
TEST(ConfigurePipe, NullDeviceAsInputKeepsTheOldFile) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOldFile);
  auto result = RunProcess({"bash", "-c", "exec \"$0\" configure < /dev/null", TESSAROW_BINARY}, In(dir, ""));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kUserPrompt + "\n");
  const std::string using_ = "Using config file: config.yaml\n";
  ASSERT_TRUE(result.err.starts_with(using_)) << result.err;
  EXPECT_TRUE(IsFatalLine(result.err.substr(using_.size()), kNoUserAnswer));
  EXPECT_EQ(ReadFile(path), kOldFile);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});

  // Without an old file, none is left behind.
  TempDir empty;
  result = RunProcess({"bash", "-c", "exec \"$0\" configure < /dev/null", TESSAROW_BINARY}, In(empty, ""));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(IsFatalLine(result.err, kNoUserAnswer));
  EXPECT_EQ(Names(empty.path()), std::vector<std::string>{});
}

// A file size limit fails the writes as a full disk would: every question is
// still asked, then the first failure is reported.
TEST(ConfigurePipe, WriteFailureIsReportedAfterTheQuestions) {
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOldFile);
  auto options = In(dir, std::string(3000, 'u') + "\nhost:1\n");
  auto result = RunProcess({"bash", "-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" configure", TESSAROW_BINARY},
                           options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kAllPrompts);
  const std::string using_ = "Using config file: config.yaml\n";
  ASSERT_TRUE(result.err.starts_with(using_)) << result.err;
  EXPECT_TRUE(IsFatalLine(result.err.substr(using_.size()), "write config.yaml: file too large"));
  EXPECT_EQ(ReadFile(path), kOldFile);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
}

TEST(ConfigurePipe, UnwritableDirectoryStopsBeforeTheFirstQuestion) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOldFile);
  chmod(dir.path().c_str(), 0500);
  auto result = RunTessarow({"configure"}, In(dir, "me\n\n"));
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  const std::string using_ = "Using config file: config.yaml\n";
  ASSERT_TRUE(result.err.starts_with(using_)) << result.err;
  EXPECT_TRUE(IsFatalLine(result.err.substr(using_.size()), "open config.yaml: permission denied"));
  EXPECT_EQ(ReadFile(path), kOldFile);
}

}  // namespace
