// The membership report's lines, the session's notices and the fatal line,
// when standard output and standard error are one pipe or one file: lines
// are held back while nothing waits, so every place where something else is
// written or the process ends must let them out first, in the order they
// were formed. The scripted server (tests/fixtures/scripted_ldap) answers.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "ldap/hostile_process.h"
#include "ldap/sliced_groups.h"

namespace ldap_testing {
namespace {

using testing_support::ErrorStream;

const std::string kGroup = "CN=AWS SSO 1 Admin,OU=Groups,DC=keldor,DC=example";
const std::string kJane = "CN=Jane,OU=Users,DC=keldor,DC=example";
const std::string kRick = "CN=Rick,OU=Users,DC=keldor,DC=example";
// Not UTF-8: its look-up fails to compile before anything is sent.
const std::string kBroken = "CN=\xff,OU=Users,DC=keldor,DC=example";

// The opening, and a group search that finds Admin with `members`.
std::vector<std::string> GroupWith(const std::vector<std::string>& members) {
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(),
                {"read", Send(Message(3, EntryOp(kGroup, {{"cn", {"AWS SSO 1 Admin"}}, {"member", members}})) +
                              Message(3, DoneResult(0)))});
  return script;
}

// The answer to look-up `id`: a person with a name and an address.
std::string Person(int id, const std::string& dn, const std::string& name, const std::string& mail) {
  return Message(id, EntryOp(dn, {{"name", {name}}, {"mail", {mail}}})) + Message(id, DoneResult(0));
}

// `text` with each time stamp at a line's start replaced by "[log] ".
std::string Unstamped(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::optional<std::string> logged = testing_support::WithoutTimeStamp(line);
    out += logged ? "[log] " + *logged : line;
    if (end == std::string::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

struct Case {
  std::string name;
  std::vector<std::string> script;
  std::string merged;  // standard output and error as one stream, stamps marked
  int status;
};

std::vector<Case> Cases() {
  std::vector<std::string> failsAtOnce = GroupWith({kJane, kBroken});
  failsAtOnce.insert(failsAtOnce.end(), {"read", Send(Person(4, kJane, "Doe, Jane", "jane@k.example"))});

  std::vector<std::string> notice = GroupWith({kJane, kRick});
  notice.insert(notice.end(),
                {"read", Send(Person(4, kJane, "Doe, Jane", "jane@k.example") + Message(0, Tlv(0x78, ""))), "read",
                 Send(Person(5, kRick, "Roe,Rick", "rick@k.example"))});

  std::vector<std::string> serverGone = GroupWith({kJane, kRick});
  serverGone.insert(serverGone.end(), {"read", Send(Person(4, kJane, "Doe, Jane", "jane@k.example")), "read", "close"});

  return {
      {"a failure with no wait before it", failsAtOnce,
       "\nAdmin: \n Jane Doe: jane@k.example\n"
       "[log] LDAP Result Code 201 \"Filter Compile Error\": ldap: error reading rune at position 42\n",
       1},
      {"a notice between two lines", notice,
       "\nAdmin: \n Jane Doe: jane@k.example\n"
       "[log] Received unexpected message 0, false\n"
       "SEQUENCE (2 elements)\n  INTEGER 0\n  [APPLICATION 24] (0 elements)\n"
       "Rick Roe: rick@k.example\n\n\n",
       0},
      {"a server that goes while an answer is awaited", serverGone,
       "\nAdmin: \n Jane Doe: jane@k.example\n"
       "[log] unable to read LDAP response packet: unexpected EOF\n",
       1},
  };
}

// Through one pipe and into one file: standard output and standard error
// interleave in the order the lines were formed.
TEST(ReportOutput, LinesNoticesAndTheFatalLineKeepTheirOrderInOnePipeOrFile) {
  for (bool toFile : {false, true}) {
    for (const Case& c : Cases()) {
      ScriptedServer server(c.script);
      TempDir dir;
      ProcessOptions options;
      options.errorStream = ErrorStream::kWithOutput;
      if (toFile) options.outputFile = dir.path() + "/report";
      ProcessResult run = RunTessarowAgainst(server, {"members", "-a", "1", "-e"}, options);
      server.Finish();
      EXPECT_EQ(Unstamped(run.out), c.merged) << c.name << (toFile ? " (file)" : " (pipe)");
      EXPECT_EQ(run.status, c.status) << c.name << (toFile ? " (file)" : " (pipe)");
    }
  }
}

// When standard error's reader has gone, the first write there ends the
// process with SIGPIPE: every line formed before it is on standard output.
TEST(ReportOutput, StandardOutputIsCompleteWhenAWriteToStandardErrorEndsTheProcess) {
  for (const Case& c : Cases()) {
    ScriptedServer server(c.script);
    ProcessOptions options;
    options.errorStream = ErrorStream::kReaderGone;
    ProcessResult run = RunTessarowAgainst(server, {"members", "-a", "1", "-e"}, options);
    server.Finish();
    EXPECT_EQ(run.out, c.merged.substr(0, c.merged.find("[log]"))) << c.name;
    EXPECT_EQ(run.signal, SIGPIPE) << c.name;
  }
}

// Held back only while nothing waits: the lines are out while the report
// waits for the server's next answer, not only when the process ends.
TEST(ReportOutput, NoLineWaitsForTheServer) {
  TempDir dir;
  const std::string asked = dir.path() + "/asked";
  const std::string answer = dir.path() + "/answer";
  std::vector<std::string> script = GroupWith({kJane, kRick});
  script.insert(script.end(), {"read", Send(Person(4, kJane, "Doe, Jane", "jane@k.example")), "read", "touch " + asked,
                               "await " + answer, Send(Person(5, kRick, "Roe,Rick", "r@k.example"))});
  ScriptedServer server(script);
  ProcessOptions options;
  options.outputFile = dir.path() + "/report";
  ProcessResult run;
  std::thread report([&] { run = RunTessarowAgainst(server, {"members", "-a", "1", "-e"}, options); });
  bool reached = hostile_testing::WaitForFile(asked);
  std::string whileWaiting = testing_support::ReadFile(options.outputFile);
  dir.WriteFile("answer", "");
  report.join();
  server.Finish();

  ASSERT_TRUE(reached);
  EXPECT_EQ(whileWaiting, "\nAdmin: \n Jane Doe: jane@k.example\n");
  EXPECT_EQ(run.out, "\nAdmin: \n Jane Doe: jane@k.example\nRick Roe: r@k.example\n\n\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace ldap_testing
