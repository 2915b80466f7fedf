// The status line of a report whose output goes to a file while standard
// error is a terminal, seen through a real pseudo-terminal against the
// scripted server, which pauses until the test lets it go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "cmd/configure_terminal_driver.h"
#include "ldap/sliced_groups.h"

namespace ldap_testing {
namespace {

using terminal_testing::SessionResult;
using terminal_testing::TerminalSession;

const std::string kErase = "\r\x1b[K";

const std::string kGroup = "CN=AWS SSO 1 Admin,OU=Groups,DC=keldor,DC=example";

// Where the server waits for the test's go-ahead.
struct Pauses {
  std::string beforeGroups;  // the group search's answer
  std::string beforeSecond;  // the second member's look-up answer
};

// A members report of one group with three members; the server pauses
// before it answers the group search and before the second look-up.
std::vector<std::string> PausingScript(const Pauses& pauses) {
  const std::vector<std::string> people = PeopleDns(3);
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {"read", "await " + pauses.beforeGroups,
                               Send(Message(3, EntryOp(kGroup, {{"cn", {"AWS SSO 1 Admin"}}, {"member", people}})) +
                                    Message(3, DoneResult(0)))});
  for (int i = 0; i < 3; ++i) {
    script.push_back("read");
    if (i == 1) script.push_back("await " + pauses.beforeSecond);
    script.push_back(Send(
        Message(4 + i, EntryOp(people[static_cast<size_t>(i)], {{"name", {"Doe" + std::to_string(i) + ", Jane"}}})) +
        Message(4 + i, DoneResult(0))));
  }
  return script;
}

const std::string kReport =
    "\n"
    "Admin: \n"
    " Jane Doe0\n"
    " Jane Doe1\n"
    " Jane Doe2\n"
    "\n"
    "\n";

std::map<std::string, std::string> ReportEnv(const ScriptedServer& server) {
  return {{"LDAPUSER", "jane@keldor.example"},
          {"LDAPPASS", "s3cret"},
          {"LDAPSERV", server.address()},
          {"SSL_CERT_FILE", LocalCa().ca},
          {"SSL_CERT_DIR", LocalCa().emptyDir},
          {"TERM", "xterm"},
          {"TESSAROW_PROGRESS", ""}};
}

void Touch(const std::string& path) { close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }

// A report run with standard error on the terminal and standard output in
// a file of its own; without a script of its own, the pausing one.
struct TerminalRun {
  TempDir dir;
  Pauses pauses{dir.path() + "/go-groups", dir.path() + "/go-second"};
  std::string outPath = dir.path() + "/out";
  int outFd = open(outPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<TerminalSession> session;

  explicit TerminalRun(std::map<std::string, std::string> env = {}, bool stdoutOnTerminal = false,
                       const std::vector<std::string>& script = {}) {
    server = std::make_unique<ScriptedServer>(script.empty() ? PausingScript(pauses) : script);
    for (auto& [name, value] : ReportEnv(*server)) env.try_emplace(name, value);
    session = std::make_unique<TerminalSession>(std::vector<std::string>{TESSAROW_BINARY, "members", "-a", "1"},
                                                dir.path(), stdoutOnTerminal, true, env, stdoutOnTerminal ? -1 : outFd);
  }
  ~TerminalRun() {
    session.reset();
    close(outFd);
  }

  std::string Output() const { return testing_support::ReadFile(outPath); }
};

// Every byte on the terminal belongs to a status line or its erasing.
bool OnlyStatusLines(const std::string& terminal) {
  static const std::regex lines("(\r[^\r\n\x1b]*\x1b\\[K)*");
  return std::regex_match(terminal, lines);
}

TEST(StatusLine, ShowsDuringPausesAndLeavesTheFileAsWithoutATerminal) {
  TerminalRun run;
  // The server has not answered the group search for over a second.
  ASSERT_TRUE(run.session->WaitForTerminal("\rwaiting for the server ("));
  Touch(run.pauses.beforeGroups);
  ASSERT_TRUE(run.session->WaitForTerminal("\rAdmin: 1 of 3 members\x1b[K"));
  Touch(run.pauses.beforeSecond);
  SessionResult result = run.session->Finish();
  Record record = run.server->Finish();

  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(OnlyStatusLines(result.terminal)) << testing::PrintToString(result.terminal);
  EXPECT_TRUE(result.terminal.ends_with(kErase)) << testing::PrintToString(result.terminal);
  EXPECT_EQ(record.requests.size(), 6u) << record.raw;

  // The same script with no pause, and no terminal at all.
  TempDir plainDir;
  Touch(plainDir.path() + "/go");
  ScriptedServer plainServer(PausingScript({plainDir.path() + "/go", plainDir.path() + "/go"}));
  ProcessOptions options;
  options.outputFile = plainDir.path() + "/out";
  options.env["TERM"] = "xterm";
  ProcessResult plain = RunTessarowAgainst(plainServer, {"members", "-a", "1"}, options);
  plainServer.Finish();
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, kReport);
  EXPECT_EQ(run.Output(), plain.out);
}

// Runs that must leave nothing but the report: all wait past the second
// together, then are let go.
TEST(StatusLine, NotShownWhenTurnedOffOnADumbTerminalOrWithOutputOnTheTerminal) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    bool stdoutOnTerminal;
  };
  const std::vector<Case> cases = {
      {"TESSAROW_PROGRESS=0", {{"TESSAROW_PROGRESS", "0"}}, false},
      {"TERM=dumb", {{"TERM", "dumb"}}, false},
      {"TERM empty", {{"TERM", ""}}, false},
      {"both streams on the terminal", {}, true},
  };
  std::vector<std::unique_ptr<TerminalRun>> runs;
  for (const Case& c : cases) runs.push_back(std::make_unique<TerminalRun>(c.env, c.stdoutOnTerminal));
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  for (auto& run : runs) Touch(run->pauses.beforeGroups), Touch(run->pauses.beforeSecond);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    SessionResult result = runs[i]->session->Finish();
    runs[i]->server->Finish();
    EXPECT_EQ(result.status, 0);
    if (cases[i].stdoutOnTerminal) {
      // The report itself, with the terminal's line ends, and nothing else.
      EXPECT_EQ(result.terminal, std::regex_replace(kReport, std::regex("\n"), "\r\n"));
    } else {
      EXPECT_EQ(result.terminal, "");
      EXPECT_EQ(runs[i]->Output(), kReport);
    }
  }
}

// The server goes away while the line shows: the line is erased, then the
// fatal line stands alone on the terminal.
TEST(StatusLine, ErasedBeforeAFatalLine) {
  TempDir dir;
  std::string go = dir.path() + "/go";
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {"read", "await " + go, "close"});
  TerminalRun run({}, false, script);
  ASSERT_TRUE(run.session->WaitForTerminal("\rwaiting for the server ("));
  Touch(go);
  SessionResult result = run.session->Finish();
  run.server->Finish();

  EXPECT_EQ(result.status, 1);
  static const std::regex shape(
      "((\r[^\r\n\x1b]*\x1b\\[K)*)\r\x1b\\[K"
      "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "unable to read LDAP response packet: unexpected EOF\r\n");
  EXPECT_TRUE(std::regex_match(result.terminal, shape)) << testing::PrintToString(result.terminal);
  EXPECT_EQ(run.Output(), "\n");
}

// A signal that ends the report takes the line off the terminal first.
TEST(StatusLine, ErasedWhenASignalEndsTheReport) {
  TerminalRun run;
  ASSERT_TRUE(run.session->WaitForTerminal("\rwaiting for the server ("));
  kill(run.session->pid(), SIGTERM);
  SessionResult result = run.session->Finish();

  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_TRUE(OnlyStatusLines(result.terminal)) << testing::PrintToString(result.terminal);
  EXPECT_TRUE(result.terminal.ends_with(kErase)) << testing::PrintToString(result.terminal);
}

}  // namespace
}  // namespace ldap_testing
