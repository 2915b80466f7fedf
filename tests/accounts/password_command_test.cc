// The password from `ldappasscmd` (or LDAPPASSCMD) when ldappass is empty:
// the real binary against the sample slapd directory, where a bind that
// succeeds or is refused shows which password the command gave, and against
// the scripted server, which records the bind's exact octets.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/slapd/slapd_directory.h"
#include "ldap/sliced_groups.h"

namespace {

using testing_support::ExpectFatal;
using testing_support::ProcessResult;
using testing_support::SampleDirectory;

const std::string kDivvyReport =
    "\n"
    "All WW DivvyCloud accounts. \n"
    "Account, Role:  Reader\n"
    "Account, Role: Admin\n"
    "Account, Role: Auditor\n"
    "\n";
const std::string kRefused = "LDAP Result Code 49 \"Invalid Credentials\": ";
const std::string kNoPassword = "Error: the command of ldappasscmd (LDAPPASSCMD) gave no password: ";

// `accounts -d` against the sample directory with no LDAPPASS and `command`
// as LDAPPASSCMD; standard input holds a line the command must not see.
ProcessResult DivvyReport(const std::string& command) {
  testing_support::ProcessOptions options = SampleDirectory().Options();
  options.env["LDAPPASS"] = std::nullopt;
  options.env["LDAPPASSCMD"] = command;
  options.input = "bind-secret\n";
  return testing_support::RunTessarow({"accounts", "-d"}, options);
}

TEST(PasswordCommand, ItsOutputIsThePassword) {
  const struct {
    std::string command;
    bool binds;
  } cases[] = {
      {"printf 'bind-secret\\n'", true},
      {"printf bind-secret", true},
      // Only one line feed is taken off.
      {"printf 'bind-secret\\n\\n'", false},
      {"printf 'bind-secret\\r\\n'", false},
      {"echo wrong-secret", false},
      // What the command writes to standard error reaches ours; the password
      // comes from its standard output alone.
      {"echo 'unlocking the keyring' >&2; echo bind-secret", true},
  };
  for (const auto& c : cases) {
    ProcessResult result = DivvyReport(c.command);
    if (c.binds) {
      EXPECT_EQ(result.out, kDivvyReport) << c.command;
      EXPECT_EQ(result.status, 0) << c.command;
    } else {
      EXPECT_EQ(result.out, "\n") << c.command;
      ExpectFatal(result, kRefused);
    }
  }
  EXPECT_EQ(DivvyReport("echo 'unlocking the keyring' >&2; echo bind-secret").err, "unlocking the keyring\n");
}

TEST(PasswordCommand, FailureOrNoOutputEndsWithItsStatusNeverItsOutput) {
  const struct {
    std::string command;
    std::string err;
  } cases[] = {
      {"echo bind-secret; exit 3", kNoPassword + "exit status 3\n"},
      {"echo not found >&2; exit 1", "not found\n" + kNoPassword + "exit status 1\n"},
      {"echo bind-secret; kill -TERM $$", kNoPassword + "signal: terminated\n"},
      {"true", kNoPassword + "no output (exit status 0)\n"},
      {"echo", kNoPassword + "no output (exit status 0)\n"},
      // Standard input is the null device, not ours.
      {"cat", kNoPassword + "no output (exit status 0)\n"},
      {"no-such-program-here", "/bin/sh: 1: no-such-program-here: not found\n" + kNoPassword + "exit status 127\n"},
  };
  for (const auto& c : cases) {
    ProcessResult result = DivvyReport(c.command);
    EXPECT_EQ(result.out, "") << c.command;
    EXPECT_EQ(result.err, c.err) << c.command;
    EXPECT_EQ(result.status, 1) << c.command;
  }
}

TEST(PasswordCommand, OnlyWhenLdappassIsEmptyAndFromTheFileToo) {
  // A password from the environment wins: the failing command never runs.
  testing_support::ProcessOptions options = SampleDirectory().Options();
  options.env["LDAPPASSCMD"] = "exit 9";
  ProcessResult result = testing_support::RunTessarow({"accounts", "-d"}, options);
  EXPECT_EQ(result.out, kDivvyReport);
  EXPECT_EQ(result.status, 0);

  // The setting in the settings file, with the password left out.
  testing_support::TempDir dir;
  dir.WriteFile("config.yaml", "ldappasscmd: printf '%s' bind-secret\n");
  options = SampleDirectory().Options();
  options.cwd = dir.path();
  options.env["LDAPPASS"] = std::nullopt;
  result = testing_support::RunTessarow({"accounts", "-d"}, options);
  EXPECT_EQ(result.err, "Using config file: config.yaml\n");
  EXPECT_EQ(result.out, kDivvyReport);
  EXPECT_EQ(result.status, 0);

  // Without a user name the gate stops before the command runs.
  options.env["LDAPUSER"] = std::nullopt;
  options.env["LDAPPASSCMD"] = "echo ran >&2; echo bind-secret";
  result = testing_support::RunTessarow({"accounts", "-d"}, options);
  EXPECT_EQ(result.out, "Please configure your credentials with the configure command\n");
  EXPECT_EQ(result.err,
            "Using config file: config.yaml\n"
            "Error: ldapuser is empty: config.yaml gives no text for it, and LDAPUSER is unset or empty\n");
  EXPECT_EQ(result.status, 1);
}

}  // namespace

namespace ldap_testing {
namespace {

// Spaces, both quotes and a trailing space reach the bind byte for byte.
TEST(PasswordCommand, PasswordWithSpacesAndQuotesIsBoundExactly) {
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {"read", Send(Message(3, DoneResult(0)))});
  ScriptedServer server(script);
  ProcessOptions options;
  options.env["LDAPPASS"] = std::nullopt;
  options.env["LDAPPASSCMD"] = R"(printf '%s\n' 'pa ss"wo'\''rd ')";
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-a"}, options);
  Record record = server.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_GE(record.requests.size(), 2u) << record.raw;
  EXPECT_EQ(record.requests[1],
            HexOf("30 2B 02 01 02 60 26 02 01 03 04 13 'jane@keldor.example' 80 0C 'pa ss\"wo' 27 'rd '"));
}

}  // namespace
}  // namespace ldap_testing
