// The settings loader and the credential gate seen from outside: the real
// binary's standard output, standard error and exit status.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RunTessarow;
using testing_support::TempDir;

// The whole standard output the gate writes when it stops the command. The tests compare complete
// output against it, so any change in its wording or its final newline fails every stop case.
const std::string kCredentialsMessage = "Please configure your credentials with the configure command\n";

// The "Error:" lines of the credential gate, written by hand.
std::string NoFileLine(const TempDir& dir, const std::string& name) {
  // The binary names the resolved directory, so the expected line is built from the canonical
  // path. It differs from dir.path() whenever the temporary directory lies under a symbolic link.
  std::string real = std::filesystem::canonical(dir.path());
  return "Error: no settings file at " + real + "/" + name + ": run \"tessarow configure\" in " + real +
         " to write config.yaml there, or name a settings file with --config\n";
}
// The single line used when all three keys are missing. When only some are missing, the line names
// just those, as in VariablesAndFileTogether.
const std::string kAllEmptyLine =
    "Error: ldapuser, ldappass and ldapserv are empty: config.yaml gives no text for them, and LDAPUSER, LDAPPASS "
    "and LDAPSERV are unset or empty\n";
// The extension check is exact and case-sensitive, so "creds.YAML" gets this line too.
std::string ExtensionLine(const std::string& name) {
  return "Error: settings file " + name +
         " not read: its extension must be json, toml, yaml, yml, properties, props, prop, hcl, dotenv, env or ini, "
         "in lower case\n";
}

// A run of `tessarow accounts` in `dir` with none of the three variables set
// unless `env` sets them; HOME points into the directory.
ProcessResult Accounts(const TempDir& dir, std::vector<std::string> extraArgs = {},
                       std::map<std::string, std::optional<std::string>> env = {}) {
  ProcessOptions options;
  options.cwd = dir.path();
  // nullopt leaves each credential variable unset in the child, so values in the caller's shell
  // cannot reach the run. HOME is the test directory, so the home search of --config= looks there.
  options.env = {{"LDAPUSER", std::nullopt}, {"LDAPPASS", std::nullopt}, {"LDAPSERV", std::nullopt},
                 {"HOME", dir.path()}};
  // Entries in env replace the defaults one key at a time, so a caller can set a credential, unset
  // HOME with nullopt, or add PATH.
  for (auto& [name, value] : env) options.env[name] = value;
  // "accounts" comes first, so the extra arguments are parsed as that command's flags.
  std::vector<std::string> args{"accounts"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return RunTessarow(args, options);
}

// The gate let the command through: its message is absent. (The body then
// goes on to its own output, which is not this test's concern.)
bool PassedGate(const ProcessResult& result) { return result.out.find(kCredentialsMessage) == std::string::npos; }

// A complete file that opens the gate. Later tests expect the connection to the server it names to
// fail.
const std::string kFullYaml = "ldapuser: u@keldor.example\nldappass: secret\nldapserv: 127.0.0.1:1\n";

// With neither a file nor variables, standard output holds only the gate message, standard error
// holds the no-file line naming config.yaml in the canonical working directory, and the status is
// 1.
TEST(SettingsProcess, NoFileNoVariablesGivesTheMessageAndWhere) {
  TempDir dir;
  ProcessResult result = Accounts(dir);
  EXPECT_EQ(result.out, kCredentialsMessage);
  EXPECT_EQ(result.err, NoFileLine(dir, "config.yaml"));
  EXPECT_EQ(result.status, 1);
}

// The variables alone satisfy the gate. The missing config.yaml is not announced, and no error
// line appears either.
TEST(SettingsProcess, VariablesAloneOpenTheGateWithoutAFileMessage) {
  TempDir dir;
  ProcessResult result =
      Accounts(dir, {}, {{"LDAPUSER", "u"}, {"LDAPPASS", "p"}, {"LDAPSERV", "127.0.0.1:1"}});
  EXPECT_TRUE(PassedGate(result)) << result.out;
  EXPECT_EQ(result.err.find("Using config file:"), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 0);
}

TEST(SettingsProcess, VariablesAndFileTogether) {
  struct Case {
    const char* name;
    std::string file;
    std::map<std::string, std::optional<std::string>> env;
    bool passes;
    std::string why = "";  // the gate's line when it stops
  };
  const std::string noPass =
      "Error: ldappass is empty: config.yaml gives no text for it, and LDAPPASS is unset or empty\n";
  const std::string noServ =
      "Error: ldapserv is empty: config.yaml gives no text for it, and LDAPSERV is unset or empty\n";
  // An empty LDAPPASS counts as unset, so the file's value is used. ~ and a list give no text and
  // stop the gate. "off" becomes the text "false" and passes. A quoted "" is empty, but spaces are
  // not. Keys nested under a mapping get their own line naming the section.
  const Case cases[] = {
      {"full file", kFullYaml, {}, true},
      {"empty LDAPPASS falls back to the file", kFullYaml, {{"LDAPPASS", ""}}, true},
      {"empty LDAPPASS and no file value", "ldapuser: u\nldapserv: s:1\n", {{"LDAPPASS", ""}}, false, noPass},
      {"LDAPPASS fills the file's gap", "ldapuser: u\nldapserv: s:1\n", {{"LDAPPASS", "p"}}, true},
      {"keys in capitals", "LDAPUSER: u\nLDAPPASS: p\nLdapServ: s:1\n", {}, true},
      {"boolean word password", "ldapuser: u\nldappass: off\nldapserv: s:1\n", {}, true},
      {"server written as ~", "ldapuser: u\nldappass: p\nldapserv: ~\n", {}, false, noServ},
      {"server as a list", "ldapuser: u\nldappass: p\nldapserv: [a, b]\n", {}, false, noServ},
      {"quoted empty password", "ldapuser: u\nldappass: \"\"\nldapserv: s:1\n", {}, false, noPass},
      {"spaces-only password", "ldapuser: u\nldappass: '  '\nldapserv: s:1\n", {}, true},
      {"keys in a mapping",
       "creds:\n  ldapuser: u\n  ldappass: p\n  ldapserv: s:1\n",
       {},
       false,
       "Error: settings file config.yaml holds its settings under \"creds\": ldapuser, ldappass and ldapserv must "
       "stand at the top level, not inside a section or mapping\n"},
  };
  // A new directory for each case, so no file from an earlier case is left behind.
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile("config.yaml", c.file);
    ProcessResult result = Accounts(dir, {}, c.env);
    // Every case writes a parsable config.yaml, so the announcement comes first even when the gate
    // then stops on an Error line.
    EXPECT_TRUE(result.err.starts_with("Using config file: config.yaml\n")) << c.name;
    EXPECT_EQ(PassedGate(result), c.passes) << c.name << "\n" << result.out;
    if (!c.passes) {
      EXPECT_EQ(result.out, kCredentialsMessage) << c.name;
      EXPECT_EQ(result.err, "Using config file: config.yaml\n" + c.why) << c.name;
    }
    // Past the gate, the command without a report flag asks for one.
    EXPECT_EQ(result.status, c.passes ? 0 : 1) << c.name;
  }
}

// An empty file is still announced, and the three missing keys are then reported together in one
// line.
TEST(SettingsProcess, EmptyConfigYamlIsAnnouncedAndGivesTheMessage) {
  TempDir dir;
  dir.WriteFile("config.yaml", "");
  ProcessResult result = Accounts(dir);
  EXPECT_EQ(result.err, "Using config file: config.yaml\n" + kAllEmptyLine);
  EXPECT_EQ(result.out, kCredentialsMessage);
  EXPECT_EQ(result.status, 1);
}

TEST(SettingsProcess, SyntaxErrorAfterGoodKeysUsesNoValue) {
  TempDir dir;
  dir.WriteFile("config.yaml", kFullYaml + "ldapserv: [broken\n");
  ProcessResult result = Accounts(dir);
  EXPECT_EQ(result.err,
            "Error: cannot parse settings file config.yaml: line 5, column 1: while parsing a flow sequence: did not "
            "find expected ',' or ']'\n");
  EXPECT_EQ(result.out, kCredentialsMessage);
  EXPECT_EQ(result.status, 1);
}

TEST(SettingsProcess, ConfigFlagNamesTheFileAndIsEchoedUnchanged) {
  TempDir dir;
  dir.WriteFile("creds.json", R"({"ldapuser": "u", "ldappass": "p", "ldapserv": "127.0.0.1:1"})");
  // "sub" must exist for "./sub/.." to resolve when the file is opened.
  ASSERT_EQ(mkdir((dir.path() + "/sub").c_str(), 0700), 0);
  for (const std::string& flag : {std::string("--config=creds.json"), std::string("--config=./sub/../creds.json")}) {
    ProcessResult result = Accounts(dir, {flag});
    std::string value = flag.substr(flag.find('=') + 1);
    // 19 is the length of "Using config file: ", so only the first line is compared. For example,
    // "creds.json" gives 19 + 10 + 1 = 30 characters, the 1 being the newline. The path is echoed
    // as given, not cleaned.
    EXPECT_EQ(result.err.substr(0, 19 + value.size() + 1), "Using config file: " + value + "\n") << result.err;
    EXPECT_TRUE(PassedGate(result)) << flag;
  }
  // The default "config.yaml" is not read when the flag names another file.
  dir.WriteFile("config.yaml", kFullYaml);
  // A complete config.yaml is present, but the named file is the only one consulted. The
  // space-separated form of the flag works the same way.
  ProcessResult result = Accounts(dir, {"--config", "absent.yaml"});
  EXPECT_EQ(result.err, NoFileLine(dir, "absent.yaml"));
  EXPECT_EQ(result.out, kCredentialsMessage);
  EXPECT_EQ(result.status, 1);
}

TEST(SettingsProcess, UnsupportedExtensionsAreNotReadAndSaySo) {
  TempDir dir;
  // The cases are no extension, an unknown extension, upper and mixed case, and a trailing dot.
  // The content is valid YAML, so the refusal comes from the name alone and nothing is announced.
  for (const char* name : {"creds", "creds.conf", "creds.YAML", "creds.Json", "creds."}) {
    dir.WriteFile(name, kFullYaml);
    ProcessResult result = Accounts(dir, {std::string("--config=") + name});
    EXPECT_EQ(result.err, ExtensionLine(name)) << name;
    EXPECT_EQ(result.out, kCredentialsMessage) << name;
    EXPECT_EQ(result.status, 1) << name;
  }
}

// Each reader says where it stopped, in its own way: the INI and properties
// readers give the line, the others the line and the column.
TEST(SettingsProcess, BrokenFilesSayWhereAndWhy) {
  struct Case {
    const char* file;
    const char* content;
    std::string why;
  };
  // The two HCL cases set a parser error beside an error inside a string. The properties and INI
  // readers give only a line number.
  const Case cases[] = {
      {"broken.yaml", "ldapuser: u\nldappass: \"p\nldapserv: s:1\n", "line 2, column 11: unterminated quoted scalar"},
      {"broken.json", "{\"ldapuser\": \"u\",\n \"ldappass\": \"p\",}\n",
       "line 2, column 18: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {"broken.toml", "ldapuser = \"u\"\nldappass = p\n",
       "line 2, column 12: Error while parsing value: could not determine value type"},
      {"broken.hcl", "ldapuser = \"u\"\nldappass = }\n", "line 2, column 12: syntax error"},
      {"lexed.hcl", "ldapuser = \"u\"\nldappass = \"p\n", "line 2, column 14: newline in string"},
      // Refused by the reader rather than the parser: placed at the alias.
      {"alias.yaml", "ldapuser: u\nldappass: *nowhere\n", "line 2, column 11: alias to an unfinished node"},
      {"broken.env", "LDAPUSER=u\nLDAPPASS p\n", "line 2, column 10: syntax error"},
      {"broken.properties", "ldapuser=u\nldappass=\\u12G4\n",
       "line 2: a malformed \\u escape, or a key nested too deeply"},
      {"broken.ini", "ldapuser=u\njunk\n", "line 2: neither a section header nor a key and value"},
  };
  // Each file is named with --config, so its extension picks the reader. No announcement precedes
  // the parse error, and the gate message still follows on standard output.
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile(c.file, c.content);
    ProcessResult result = Accounts(dir, {std::string("--config=") + c.file});
    EXPECT_EQ(result.out, kCredentialsMessage) << c.file;
    EXPECT_EQ(result.err, std::string("Error: cannot parse settings file ") + c.file + ": " + c.why + "\n") << c.file;
    EXPECT_EQ(result.status, 1) << c.file;
  }
  TempDir dir;
  // A directory at the default path gives a "cannot read" line with the system's reason, not the
  // no-file line.
  ASSERT_EQ(mkdir((dir.path() + "/config.yaml").c_str(), 0700), 0);
  ProcessResult result = Accounts(dir);
  EXPECT_EQ(result.out, kCredentialsMessage);
  EXPECT_EQ(result.err, "Error: cannot read settings file config.yaml: is a directory\n");
  EXPECT_EQ(result.status, 1);
}

// A file named with --config that gives nothing stops the report even when
// the environment holds all three settings; the default config.yaml does not.
TEST(SettingsProcess, NamedFileThatGivesNothingStopsTheReport) {
  // All three variables are set, so any stop comes from the named file and not from the gate.
  const std::map<std::string, std::optional<std::string>> env = {
      {"LDAPUSER", "u"}, {"LDAPPASS", "p"}, {"LDAPSERV", "127.0.0.1:1"}};
  TempDir dir;
  dir.WriteFile("broken.json", "{\"ldapuser\": \"u\",}");
  dir.WriteFile("creds.conf", kFullYaml);
  // The three ways a named file gives nothing: a parse error, a refused extension and a missing
  // file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"broken.json",
       "Error: cannot parse settings file broken.json: line 1, column 18: syntax error while parsing object key - "
       "unexpected '}'; expected string literal\n"},
      {"creds.conf", ExtensionLine("creds.conf")},
      {"absent.yaml", NoFileLine(dir, "absent.yaml")},
  };
  for (const auto& [file, line] : cases) {
    // With -a the report is requested, yet standard output stays empty: the run ends on the file's
    // error line alone, without the gate message.
    ProcessResult result = Accounts(dir, {"-a", "--config", file}, env);
    EXPECT_EQ(result.out, "") << file;
    EXPECT_EQ(result.err, line) << file;
    EXPECT_EQ(result.status, 1) << file;
  }
  // Neither the default file nor the search of --config "" is a file the
  // user named: without them the environment's settings serve.
  ProcessResult result = Accounts(dir, {"-a", "--config="}, env);
  EXPECT_EQ(result.out, "\n");
  EXPECT_NE(result.err.find("cannot connect to 127.0.0.1:1"), std::string::npos) << result.err;
  // A broken default file is dropped rather than fatal, and the environment supplies all three
  // settings.
  dir.WriteFile("config.yaml", "ldapuser: [broken\n");
  result = Accounts(dir, {"-a"}, env);
  EXPECT_EQ(result.out, "\n");
  EXPECT_NE(result.err.find("cannot connect to 127.0.0.1:1"), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 1);
}

TEST(SettingsProcess, EveryFormatSuppliesTheSettings) {
  struct Case {
    const char* file;
    const char* content;
  };
  // Properties files accept "=", a space or ":" between key and value. The env form accepts an
  // export prefix and both kinds of quotes.
  const Case cases[] = {
      {"c.json", R"({"ldapuser": "u", "ldappass": "p", "ldapserv": "s:1"})"},
      {"c.toml", "ldapuser = \"u\"\nldappass = \"p\"\nldapserv = \"s:1\"\n"},
      {"c.yml", kFullYaml.c_str()},
      {"c.properties", "ldapuser=u\nldappass p\nldapserv: s:1\n"},
      {"c.props", "ldapuser=u\nldappass=p\nldapserv=s:1\n"},
      {"c.prop", "ldapuser=u\nldappass=p\nldapserv=s:1\n"},
      {"c.hcl", "ldapuser = \"u\"\nldappass = \"p\"\nldapserv = \"s:1\"\n"},
      {"c.dotenv", "LDAPUSER=u\nLDAPPASS=p\nLDAPSERV=s:1\n"},
      {"c.env", "export LDAPUSER=u\nLDAPPASS='p'\nLDAPSERV=\"s:1\"\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile(c.file, c.content);
    ProcessResult result = Accounts(dir, {std::string("--config=") + c.file});
    // Only the announcement's prefix is checked, because the file name follows it.
    EXPECT_EQ(result.err.substr(0, 19), "Using config file: ") << c.file;
    EXPECT_TRUE(PassedGate(result)) << c.file << "\n" << result.out;
  }
  // INI keys all live in sections: read, announced, but no setting comes from it.
  TempDir dir;
  // The keys before the header land in the "default" section, so no key stands at the top level.
  // The file is still announced before the error.
  dir.WriteFile("c.ini", "ldapuser = u\nldappass = p\nldapserv = s:1\n[x]\nldapuser = u\n");
  ProcessResult result = Accounts(dir, {"--config=c.ini"});
  EXPECT_EQ(result.err,
            "Using config file: c.ini\nError: settings file c.ini gives no setting: an INI file holds every key in a "
            "section (those before the first header in \"default\"), and ldapuser, ldappass and ldapserv must stand "
            "at the top level; write them in YAML, as configure does\n");
  EXPECT_EQ(result.out, kCredentialsMessage);
  EXPECT_EQ(result.status, 1);
}

// A floating-point setting reaches the command as its shortest decimal form
// (here in the error about the server address), whatever the format.
TEST(SettingsProcess, LargeNumbersArriveInTheirShortestForm) {
  struct Case {
    const char* file;
    const char* content;
    const char* text;
  };
  // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit value, so YAML and JSON
  // read it as a float, which prints as 18446744073709552000. In TOML and HCL, 1e23 is a float
  // literal.
  const Case cases[] = {
      {"c.yaml", "ldapuser: u\nldappass: p\nldapserv: 18446744073709551616\n", "18446744073709552000"},
      {"c.json", R"({"ldapuser": "u", "ldappass": "p", "ldapserv": 18446744073709551616})", "18446744073709552000"},
      {"c.toml", "ldapuser = \"u\"\nldappass = \"p\"\nldapserv = 1e23\n", "100000000000000000000000"},
      {"c.hcl", "ldapuser = \"u\"\nldappass = \"p\"\nldapserv = 1e23\n", "100000000000000000000000"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteFile(c.file, c.content);
    // The value has no colon, so the command refuses it as a server address and quotes the text it
    // received, which shows the conversion.
    ProcessResult result = Accounts(dir, {std::string("--config=") + c.file, "-a"});
    EXPECT_NE(result.err.find(std::string("no port in server address \"") + c.text + "\"\n"), std::string::npos)
        << c.file << "\n" << result.err;
    EXPECT_EQ(result.status, 1) << c.file;
  }
}

TEST(SettingsProcess, EmptyFlagSearchesHomeInExtensionOrder) {
  TempDir dir;
  // It would be read if .json did not precede .yaml in the search order. The empty config.yaml
  // shows that the working directory's default file is not used with --config=.
  dir.WriteFile(".tessarow.yaml", "ldapuser: u\n");  // would fail the gate
  dir.WriteFile(".tessarow.json", R"({"ldapuser": "u", "ldappass": "p", "ldapserv": "s:1"})");
  dir.WriteFile("config.yaml", "");
  // HOME is given with "/./" appended. The announced path is the cleaned form: 16 counts
  // "/.tessarow.json" plus the newline.
  ProcessResult result = Accounts(dir, {"--config="}, {{"HOME", dir.path() + "/./"}});
  EXPECT_EQ(result.err.substr(0, 19 + dir.path().size() + 16),
            "Using config file: " + dir.path() + "/.tessarow.json\n");
  EXPECT_TRUE(PassedGate(result)) << result.out;

  TempDir bare;
  // A file named ".tessarow" with no extension is not a candidate. The error lists every extension
  // in search order and names .tessarow.yaml under the canonical home.
  bare.WriteFile(".tessarow", kFullYaml);
  result = Accounts(bare, {"--config="});
  std::string home = std::filesystem::canonical(bare.path());
  EXPECT_EQ(result.err,
            "Error: no settings file .tessarow.json, .toml, .yaml, .yml, .properties, .props, .prop, "
            ".hcl, .dotenv, .env or .ini in " +
                home +
                ": run \"tessarow configure\" and move the "
                "config.yaml it writes to " +
                home + "/.tessarow.yaml, or name a settings file with --config\n");
  EXPECT_EQ(result.out, kCredentialsMessage);
  EXPECT_EQ(result.status, 1);
}

TEST(SettingsProcess, HomeDirectoryNotFound) {
  TempDir dir;
  TempDir emptyBin;
  // With HOME unset, the home lookup falls back to getent. PATH is an empty directory, so getent
  // cannot start; the run fails before the gate, and standard output stays empty.
  ProcessResult result = Accounts(dir, {"--config="}, {{"HOME", std::nullopt}, {"PATH", emptyBin.path()}});
  EXPECT_EQ(result.err, "Error: getent: No such file or directory\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 1);

  // HOME set but empty counts as unset.
  result = Accounts(dir, {"--config="}, {{"HOME", ""}, {"PATH", emptyBin.path()}});
  EXPECT_EQ(result.err, "Error: getent: No such file or directory\n");
  EXPECT_EQ(result.status, 1);

  // Without --config the home directory is never looked for.
  result = Accounts(dir, {}, {{"HOME", std::nullopt}, {"PATH", emptyBin.path()}});
  EXPECT_EQ(result.err, NoFileLine(dir, "config.yaml"));
  EXPECT_EQ(result.out, kCredentialsMessage);
}

// The real case: a user id without a passwd entry and no HOME, so getent
// reports "not found" with exit status 2. Needs root to take such an id.
TEST(SettingsProcess, UserWithoutPasswdEntry) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user id without a passwd entry";
  constexpr uid_t kUid = 54321;
  ProcessResult lookup = testing_support::RunProcess({"getent", "passwd", std::to_string(kUid)});
  if (lookup.status != 2) GTEST_SKIP() << "user id " << kUid << " has a passwd entry here";

  // The pipe is close-on-exec, so only the copy moved onto descriptor 2 survives into the binary.
  // The parent reads that standard error from errPipe[0].
  int errPipe[2];
  ASSERT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Standard input and standard output go to /dev/null; only standard error is captured.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errPipe[1], 2);
    // The groups and the gid are changed before the uid, because after setuid to an unprivileged
    // id they could no longer be changed. Exit 126 marks a failed step.
    if (chdir("/") != 0 || setgroups(0, nullptr) != 0 || setgid(kUid) != 0 || setuid(kUid) != 0) _exit(126);
    // The environment holds only PATH, so HOME is unset and --config= must look up the home
    // directory through getent.
    std::string path = "PATH=/usr/bin:/bin";
    char* envp[] = {path.data(), nullptr};
    char* argv[] = {const_cast<char*>(TESSAROW_BINARY), const_cast<char*>("accounts"),
                    const_cast<char*>("--config="), nullptr};
    execve(TESSAROW_BINARY, argv, envp);
    // Reached only when execve fails. The parent turns 127 into a skip.
    _exit(127);
  }
  // The parent must close its write end; otherwise read would never see end of file.
  close(errPipe[1]);
  std::string err;
  char buffer[4096];
  ssize_t got;
  while ((got = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(got));
  close(errPipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "the binary is not reachable for user id " << kUid;
  // getent's status 2 is passed on as the error text, while the binary itself exits with 1.
  EXPECT_EQ(err, "Error: exit status 2\n");
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Both --help and an unknown flag end before settings are loaded: a complete config.yaml is
// present, yet neither run announces it.
TEST(SettingsProcess, HelpAndParseErrorsLoadNoSettings) {
  TempDir dir;
  dir.WriteFile("config.yaml", kFullYaml);
  ProcessResult help = Accounts(dir, {"--help"});
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  ProcessResult bad = Accounts(dir, {"--no-such-flag"});
  EXPECT_EQ(bad.err.find("Using config file:"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.status, 1);
}

}  // namespace
