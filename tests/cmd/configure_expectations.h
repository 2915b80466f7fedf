// What `tessarow configure` writes, as the user sees it, in one place. The
// build-time values are the build's defaults.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace configure_expectations {

inline const std::string kUserPrompt = "Please enter your KELDOR username: ";
inline const std::string kPasswordPrompt = "Please enter your KELDOR password: ";
inline const std::string kServerPrompt =
    "Please enter the LDAP server:port or press enter for the default [gc.keldor.example:3268]: ";
// Standard output of a whole set-up: the line feed stands for the Enter that
// was not echoed after the password.
inline const std::string kAllPrompts = kUserPrompt + kPasswordPrompt + "\n" + kServerPrompt;

inline const std::string kSuffix = "@keldor.example";
inline const std::string kDefaultServer = "gc.keldor.example:3268";

// A settings file that was there before the set-up.
inline const std::string kOldFile =
    "ldapuser: \"old@keldor.example\"\nldappass: \"old secret\"\nldapserv: \"old.example:3268\"\n";

// The fatal texts of a question that standard input ended before.
inline const std::string kNoUserAnswer =
    "no answer to the username question (standard input ended): config.yaml is unchanged";
inline const std::string kNoServerAnswer =
    "no answer to the server question (standard input ended): config.yaml is unchanged";

// The three lines with values already in their escaped form.
inline std::string File(const std::string& user, const std::string& password, const std::string& server) {
  return "ldapuser: \"" + user + "\"\nldappass: \"" + password + "\"\nldapserv: \"" + server + "\"\n";
}

// A fatal-error line: local date and time, then the text.
inline ::testing::AssertionResult IsFatalLine(const std::string& got, const std::string& text) {
  static constexpr std::string_view kStampShape = "dddd/dd/dd dd:dd:dd ";
  bool stamped = got.size() >= kStampShape.size();
  for (size_t i = 0; stamped && i < kStampShape.size(); ++i) {
    stamped = kStampShape[i] == 'd' ? (got[i] >= '0' && got[i] <= '9') : got[i] == kStampShape[i];
  }
  if (stamped && got.substr(kStampShape.size()) == text + "\n") {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got) << ", want a fatal line with "
                                       << ::testing::PrintToString(text);
}

inline mode_t ModeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The names in `dir`, sorted; a left-over temporary file shows up here.
inline std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A set-up refused after the old file was found (mode 0644): exit status 1,
// "Using config file:" and then the one fatal line on standard error, and
// the old file as it was, alone in its directory (no temporary file left).
inline void ExpectOldFileKept(int status, const std::string& err, const std::string& fatal, const std::string& dir,
                              const std::string& name) {
  EXPECT_EQ(status, 1) << name;
  const std::string using_ = "Using config file: config.yaml\n";
  ASSERT_TRUE(err.starts_with(using_)) << name << ": " << err;
  EXPECT_TRUE(IsFatalLine(err.substr(using_.size()), fatal)) << name;
  const std::string path = dir + "/config.yaml";
  EXPECT_EQ(testing_support::ReadFile(path), kOldFile) << name;
  EXPECT_EQ(ModeOf(path), 0644u) << name;
  EXPECT_EQ(Names(dir), std::vector<std::string>{"config.yaml"}) << name;
}

}  // namespace configure_expectations
