// The settings steps that write to the terminal or end the process: the
// loader behind initConfig, run before every command body, and the credential
// gate.
#include "cmd/settings_gate.h"

#include <gtest/gtest.h>

#include <string>

#include "base/output.h"
#include "settings/scoped_env.h"
#include "support/process.h"

namespace tessarow::cmd {
namespace {

using settings_test::ScopedEnv;
using testing_support::TempDir;

TEST(InitConfig, AnnouncesTheFileAndFillsTheProcessStore) {
  TempDir dir;
  std::string path = dir.WriteFile("c.yaml", "LdapUser: ' spaced '\nldappass: on\nldapserv: 0123\n");
  ScopedEnv env;
  for (const char* name : {"LDAPUSER", "LDAPPASS", "LDAPSERV"}) env.Unset(name);
  testing::internal::CaptureStderr();
  LoadSettingsFile(path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Using config file: " + path + "\n");
  EXPECT_EQ(settings::GetSetting("ldapuser"), " spaced ");
  EXPECT_EQ(settings::GetSetting("LDAPPASS"), "true");
  EXPECT_EQ(settings::GetSetting("ldapserv"), "83");

  testing::internal::CaptureStdout();
  std::optional<settings::Credentials> credentials = readCredentials();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(credentials.has_value());
  EXPECT_EQ(credentials->user, " spaced ");
  EXPECT_EQ(credentials->password, "true");
  EXPECT_EQ(credentials->server, "83");

  env.Set("LDAPSERV", "env:1");
  EXPECT_EQ(readCredentials()->server, "env:1");
}

TEST(ReadCredentials, AnyEmptySettingStopsWithTheMessage) {
  TempDir dir;
  LoadSettingsFile(dir.path() + "/absent.yaml");  // switches the overrides on
  const char* names[] = {"LDAPUSER", "LDAPPASS", "LDAPSERV"};
  for (int missing = 0; missing < 3; ++missing) {
    ScopedEnv env;
    for (int i = 0; i < 3; ++i) {
      if (i == missing)
        env.Unset(names[i]);
      else
        env.Set(names[i], "x");
    }
    testing::internal::CaptureStdout();
    std::optional<settings::Credentials> credentials = readCredentials();
    base::FlushOutput();  // the message is a report line, held back until something waits
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please configure your credentials with the configure command\n")
        << names[missing];
    EXPECT_FALSE(credentials.has_value());
  }
}

TEST(InitConfig, HomeDirectoryFailureEndsTheProcess) {
  TempDir bin;
  EXPECT_EXIT(
      {
        setenv("PATH", bin.path().c_str(), 1);
        unsetenv("HOME");
        LoadSettingsFile("");
      },
      testing::ExitedWithCode(1), "^Error: getent: No such file or directory\n$");
}

}  // namespace
}  // namespace tessarow::cmd
