/*
 * Tests the settings file writer, whose calls must come in the order Open, any number of Appends,
 * then Commit or Discard. Open follows symbolic links to the real file and refuses what cannot be
 * replaced before creating anything. Append writes into a 0600 temporary in the target's
 * directory, and the old file stands until Commit replaces it or reports the first write failure.
 * Discard, or destruction without a commit, removes the temporary. The helpers read permission
 * bits and directory listings, so each test can check that no temporary is left behind.
 */
#include "cmd/settings_file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace cmd = tessarow::cmd;

namespace fs = std::filesystem;

namespace {

// Every line differs between the two, so reading the file back shows which one stands.
const std::string kOld = "ldapuser: \"old@keldor.example\"\nldappass: \"old\"\nldapserv: \"old:3268\"\n";
const std::string kNew = "ldapuser: \"new@keldor.example\"\nldappass: \"new\"\nldapserv: \"new:3268\"\n";

// Masking with 07777 drops the file-type bits, so a regular file created 0600 compares equal to
// 0600u. A failed stat is reported but still yields the zeroed struct's 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The names in `dir`, sorted.
std::vector<std::string> Names(const std::string& dir) {
  // directory_iterator lists neither "." nor "..", so an empty directory gives an empty vector,
  // and any temporary shows up as an extra name.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each piece runs from start through its newline, so kNew reaches the writer as three Appends, one
// per setting line.
void WriteAll(cmd::SettingsFileWriter& writer, const std::string& content) {
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start) + 1;
    writer.Append(std::string_view(content).substr(start, end - start));
    start = end;
  }
}

// The umask of a test, put back afterwards.
class Umask {
 public:
  // umask returns the previous mask, so the destructor restores it even when an ASSERT leaves the
  // loop early.
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(ConfigureSettingsFileWriter, NewFileGetsTheLinesAndMode0600WhateverTheUmask) {
  // With umask 0277 a file created 0600 would come out 0400, so the 0600 check shows the writer
  // sets the mode itself rather than relying on the umask.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    testing_support::TempDir dir;
    Umask scoped(mask);
    std::string path = dir.path() + "/config.yaml";
    auto writer = cmd::SettingsFileWriter::Open(path);
    ASSERT_TRUE(writer) << writer.error();
    WriteAll(*writer, kNew);
    ASSERT_TRUE(writer->Commit());
    EXPECT_EQ(testing_support::ReadFile(path), kNew);
    EXPECT_EQ(ModeOf(path), 0600u) << "umask " << mask;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
  }
}

TEST(ConfigureSettingsFileWriter, ExistingFileIsUntouchedUntilCommitThenReplacedWith0600) {
  testing_support::TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOld);
  chmod(path.c_str(), 0644);
  auto writer = cmd::SettingsFileWriter::Open(path);
  ASSERT_TRUE(writer) << writer.error();
  WriteAll(*writer, kNew);
  // Until the commit, the old file stands and the new one is a hidden 0600 file.
  EXPECT_EQ(testing_support::ReadFile(path), kOld);
  EXPECT_EQ(ModeOf(writer->temporary()), 0600u);
  // The two names are config.yaml and the temporary.
  EXPECT_EQ(Names(dir.path()).size(), 2u);
  ASSERT_TRUE(writer->Commit());
  EXPECT_EQ(testing_support::ReadFile(path), kNew);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
}

TEST(ConfigureSettingsFileWriter, DiscardOrDestructionLeavesTheOldFileAndNoTemporary) {
  testing_support::TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOld);
  chmod(path.c_str(), 0644);
  {
    auto writer = cmd::SettingsFileWriter::Open(path);
    ASSERT_TRUE(writer);
    writer->Append("ldapuser: \"half\"\n");
    // This block discards explicitly; the next block leaves the removal of the temporary to the
    // writer's destructor.
    writer->Discard();
  }
  {
    auto writer = cmd::SettingsFileWriter::Open(path);
    ASSERT_TRUE(writer);
    writer->Append("ldapuser: \"half\"\n");
  }
  EXPECT_EQ(testing_support::ReadFile(path), kOld);
  // The 0644 mode surviving shows the old file itself was never replaced.
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
}

TEST(ConfigureSettingsFileWriter, SymbolicLinksAreFollowedAndTheTargetReplaced) {
  testing_support::TempDir dir;
  fs::create_directories(dir.path() + "/store/deeper");
  std::string real = dir.WriteFile("store/deeper/real.yaml", kOld);
  // config.yaml -> store/hop (relative to config.yaml's directory) -> deeper/real.yaml (relative to store/)
  fs::create_symlink("deeper/real.yaml", dir.path() + "/store/hop");
  fs::create_symlink("store/hop", dir.path() + "/config.yaml");
  auto writer = cmd::SettingsFileWriter::Open(dir.path() + "/config.yaml");
  ASSERT_TRUE(writer) << writer.error();
  // Both the resolved target and the temporary sit in the last directory of the link chain, not
  // beside config.yaml.
  EXPECT_EQ(fs::path(writer->target()).parent_path(), fs::path(dir.path() + "/store/deeper"));
  EXPECT_EQ(fs::path(writer->temporary()).parent_path(), fs::path(dir.path() + "/store/deeper"));
  WriteAll(*writer, kNew);
  ASSERT_TRUE(writer->Commit());
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/config.yaml"));
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/store/hop"));
  EXPECT_EQ(testing_support::ReadFile(real), kNew);
  EXPECT_EQ(ModeOf(real), 0600u);
  EXPECT_EQ(Names(dir.path() + "/store/deeper"), std::vector<std::string>{"real.yaml"});
}

TEST(ConfigureSettingsFileWriter, DanglingLinkCreatesItsTarget) {
  testing_support::TempDir dir;
  // The link's target is an absent file in an existing directory, so Commit creates it and leaves
  // the link in place.
  fs::create_symlink(dir.path() + "/absent.yaml", dir.path() + "/config.yaml");
  auto writer = cmd::SettingsFileWriter::Open(dir.path() + "/config.yaml");
  ASSERT_TRUE(writer) << writer.error();
  WriteAll(*writer, kNew);
  ASSERT_TRUE(writer->Commit());
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/config.yaml"));
  EXPECT_EQ(testing_support::ReadFile(dir.path() + "/absent.yaml"), kNew);
}

TEST(ConfigureSettingsFileWriter, RefusesWhatCannotBeReplacedBeforeCreatingAnything) {
  testing_support::TempDir dir;
  struct Case {
    std::string name;
    std::string error;
  };
  fs::create_directory(dir.path() + "/directory.yaml");
  fs::create_symlink("directory.yaml", dir.path() + "/link-to-directory.yaml");
  ASSERT_EQ(mkfifo((dir.path() + "/fifo.yaml").c_str(), 0600), 0);
  fs::create_symlink("loop-b.yaml", dir.path() + "/loop-a.yaml");
  fs::create_symlink("loop-a.yaml", dir.path() + "/loop-b.yaml");
  // Unlike a dangling link to an absent file, this one points into an absent directory, so nothing
  // can be created there.
  fs::create_symlink("missing/inside.yaml", dir.path() + "/link-into-nowhere.yaml");
  dir.WriteFile("plain", "");
  const std::vector<Case> cases = {
      {"directory.yaml", "is a directory"},
      {"link-to-directory.yaml", "is a directory"},
      {"fifo.yaml", "not a regular file"},
      {"loop-a.yaml", "too many levels of symbolic links"},
      {"link-into-nowhere.yaml", "no such file or directory"},
      {"plain/config.yaml", "not a directory"},
  };
  // Taken after the fixtures exist, so a temporary left by any refused Open would show up as an
  // extra name.
  std::vector<std::string> before = Names(dir.path());
  for (const auto& c : cases) {
    auto writer = cmd::SettingsFileWriter::Open(dir.path() + "/" + c.name);
    ASSERT_FALSE(writer) << c.name;
    EXPECT_EQ(writer.error(), c.error) << c.name;
  }
  EXPECT_EQ(Names(dir.path()), before);
}

TEST(ConfigureSettingsFileWriter, RefusesAFileOrDirectoryWeMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  testing_support::TempDir dir;
  std::string readOnly = dir.WriteFile("read-only.yaml", kOld);
  chmod(readOnly.c_str(), 0400);
  auto writer = cmd::SettingsFileWriter::Open(readOnly);
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error(), "permission denied");
  EXPECT_EQ(testing_support::ReadFile(readOnly), kOld);

  fs::create_directory(dir.path() + "/locked");
  // 0500 lets the directory be entered and listed but not written, so no file can be created in
  // it.
  chmod((dir.path() + "/locked").c_str(), 0500);
  auto inLocked = cmd::SettingsFileWriter::Open(dir.path() + "/locked/config.yaml");
  ASSERT_FALSE(inLocked);
  EXPECT_EQ(inLocked.error(), "permission denied");
  chmod((dir.path() + "/locked").c_str(), 0700);
}

// A file size limit makes the writes fail as a full disk would.
TEST(ConfigureSettingsFileWriter, FirstWriteFailureIsReportedAtCommitAndTheOldFileStays) {
  testing_support::TempDir dir;
  std::string path = dir.WriteFile("config.yaml", kOld);
  // Runs only in the EXPECT_EXIT child, so the size limit and the ignored SIGXFSZ never reach the
  // test process. With SIGXFSZ ignored, a write past 100 bytes fails with an error instead of
  // killing the child. Exit codes 2 and 3 tell a failed Open apart from a Commit that should not
  // have succeeded.
  auto writeBeyondTheLimit = [&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = 100;
    limit.rlim_max = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    auto writer = cmd::SettingsFileWriter::Open(path);
    if (!writer) _exit(2);
    writer->Append(std::string(150, 'u'));
    writer->Append("more");
    auto committed = writer->Commit();
    if (committed) _exit(3);
    fprintf(stderr, "[%s]", committed.error().c_str());
    _exit(0);
  };
  EXPECT_EXIT(writeBeyondTheLimit(), testing::ExitedWithCode(0), "^\\[file too large\\]$");
  EXPECT_EQ(testing_support::ReadFile(path), kOld);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"});
}

TEST(ConfigureSettingsFileWriter, ErrorTextsReadAsTheTailOfASentence) {
  // The texts carry no capital or full stop, so they can follow a prefix such as "write
  // config.yaml: ".
  EXPECT_EQ(cmd::SystemErrorText(EISDIR), "is a directory");
  EXPECT_EQ(cmd::SystemErrorText(ENOSPC), "no space left on device");
  EXPECT_EQ(cmd::SystemErrorText(EACCES), "permission denied");
}

}  // namespace
