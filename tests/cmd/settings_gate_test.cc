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
  settings::Credentials credentials = readCredentials();
  base::FlushOutput();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(credentials.user, " spaced ");
  EXPECT_EQ(credentials.password, "true");
  EXPECT_EQ(credentials.server, "83");

  env.Set("LDAPSERV", "env:1");
  EXPECT_EQ(readCredentials().server, "env:1");
}

// The message goes to standard output (seen by the process tests); the
// reason and the exit status are the gate's.
TEST(ReadCredentials, AnyEmptySettingEndsTheProcessSayingWhich) {
  TempDir dir;
  std::string path = dir.WriteFile("c.yaml", "");
  const char* names[] = {"LDAPUSER", "LDAPPASS", "LDAPSERV"};
  const char* keys[] = {"ldapuser", "ldappass", "ldapserv"};
  for (int missing = 0; missing < 3; ++missing) {
    EXPECT_EXIT(
        {
          for (int i = 0; i < 3; ++i) {
            if (i == missing)
              unsetenv(names[i]);
            else
              setenv(names[i], "x", 1);
          }
          LoadSettingsFile(path);
          readCredentials();
        },
        testing::ExitedWithCode(1),
        std::string("Error: ") + keys[missing] + " is empty: .*c\\.yaml gives no text for it, and " + names[missing] +
            " is unset or empty\n$");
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
