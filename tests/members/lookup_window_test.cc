// The `ldapwindow` setting of the membership report: member look-ups sent
// ahead of their answers. Against the scripted server, whose scripts read a
// whole window of requests before answering any, the requests and the output
// are compared with those of the one-at-a-time run; then the values the
// setting accepts and refuses.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "ldap/sliced_groups.h"

namespace ldap_testing {
namespace {

constexpr int kWindow = 32;
const std::string kGroup = "CN=AWS SSO 1 Big,OU=Groups,DC=keldor,DC=example";

std::string NameOf(size_t i) { return "Roe" + std::to_string(i) + ", Rick"; }

// What the server answers to the look-up of member `i` (message ID `id`):
// most are users with a name and an address, some have no address, some are
// no user at all (no entry), one gets a second, empty entry; and the look-up
// `failing` is refused.
std::vector<std::string> AnswersTo(size_t i, uint64_t id, const std::string& dn, size_t failing) {
  if (i == failing) return {MessageWithId(id, DoneResult(50, "no access to " + dn))};
  std::vector<std::string> answers;
  if (i % 7 == 3) {
    answers.push_back(MessageWithId(id, ReferenceOp("ldap://elsewhere.example/")));
  } else if (i % 5 == 0) {
    answers.push_back(MessageWithId(id, EntryOp(dn, {{"name", {NameOf(i)}}})));
  } else {
    answers.push_back(
        MessageWithId(id, EntryOp(dn, {{"name", {NameOf(i)}}, {"mail", {"r" + std::to_string(i) + "@k.example"}}})));
  }
  if (i % 11 == 4) answers.push_back(MessageWithId(id, EntryOp(dn, {})));
  answers.push_back(MessageWithId(id, DoneResult(0)));
  return answers;
}

// The scripts of one run over `count` members, every look-up answered as
// AnswersTo says.
struct Scripts {
  std::vector<std::string> oneAtATime;  // read a look-up, answer it
  std::vector<std::string> windowed;    // read a window of look-ups, answer them out of order
  std::vector<std::string> lookups;     // the requests the look-ups must be, hand-built
};

// In the windowed script the answers of each window are shuffled across
// members (a fixed seed), each member's own in their order, and the window's
// first member is answered last; `early` members of the window after the
// failing one are answered before everything else.
Scripts MakeScripts(size_t count, size_t failing = SIZE_MAX) {
  const std::vector<std::string> people = PeopleDns(static_cast<int>(count));
  Scripts scripts;
  scripts.oneAtATime = SecureAndBind();
  scripts.oneAtATime.insert(scripts.oneAtATime.end(),
                            {"read", Send(Message(3, EntryOp(kGroup, {{"cn", {"AWS SSO 1 Big"}}, {"member", people}})) +
                                          Message(3, DoneResult(0)))});
  scripts.windowed = scripts.oneAtATime;
  std::mt19937 shuffle(19);
  for (size_t first = 0; first < count && first <= failing; first += kWindow) {
    size_t end = std::min(count, first + kWindow);
    std::vector<std::deque<std::string>> pending;
    for (size_t i = first; i < end; ++i) {
      uint64_t id = 4 + i;
      std::vector<std::string> answers = AnswersTo(i, id, people[i], failing);
      scripts.lookups.push_back(LookupRequest(id, people[i]));
      if (i <= failing) {
        std::string all;
        for (const std::string& answer : answers) all += answer;
        scripts.oneAtATime.insert(scripts.oneAtATime.end(), {"read", Send(all)});
      }
      pending.emplace_back(answers.begin(), answers.end());
      scripts.windowed.push_back("read");
    }
    std::vector<std::string> order;
    if (failing >= first && failing < end) {
      // The members after the failing one are all answered first.
      for (size_t i = failing + 1 - first; i < pending.size(); ++i) {
        for (const std::string& answer : pending[i]) order.push_back(answer);
        pending[i].clear();
      }
    }
    for (;;) {
      std::vector<size_t> open;
      for (size_t i = 1; i < pending.size(); ++i) {
        if (!pending[i].empty()) open.push_back(i);
      }
      if (open.empty()) break;
      size_t pick = open[shuffle() % open.size()];
      order.push_back(pending[pick].front());
      pending[pick].pop_front();
    }
    for (const std::string& answer : pending[0]) order.push_back(answer);
    for (const std::string& answer : order) scripts.windowed.push_back(Send(answer));
  }
  return scripts;
}

struct ReportRun {
  ProcessResult result;
  Record record;
};

ReportRun RunMembers(const std::vector<std::string>& script, const std::string& window) {
  ScriptedServer server(script);
  ProcessOptions options;
  options.env["LDAPWINDOW"] = window;
  ReportRun run{RunTessarowAgainst(server, {"members", "-a", "1", "-e"}, options), {}};
  run.record = server.Finish();
  return run;
}

// A successful run with a window: the output and the requests of the one-at-a-time run.
void ExpectTheSameRun(const ReportRun& windowed, const ReportRun& one) {
  EXPECT_EQ(windowed.result.err, "");
  EXPECT_EQ(windowed.result.status, 0);
  EXPECT_EQ(windowed.result.out, one.result.out);
  EXPECT_EQ(windowed.record.requests, one.record.requests);
  EXPECT_EQ(windowed.record.trailing, "");
}

TEST(LookupWindow, SameRequestsAndReportWithAnswersOutOfOrder) {
  Scripts scripts = MakeScripts(200);
  ReportRun one = RunMembers(scripts.oneAtATime, "1");
  ReportRun windowed = RunMembers(scripts.windowed, std::to_string(kWindow));

  EXPECT_EQ(one.result.err, "");
  EXPECT_EQ(one.result.status, 0);
  ASSERT_EQ(one.record.requests.size(), 203u) << one.record.raw;
  for (size_t i = 0; i < scripts.lookups.size(); ++i) {
    ASSERT_EQ(one.record.requests[3 + i], test_bytes::Hex(scripts.lookups[i])) << i;
  }
  EXPECT_NE(one.result.out.find("\nBig: \n Rick Roe0: No email\n Rick Roe1: r1@k.example\n"), std::string::npos)
      << one.result.out;
  EXPECT_NE(one.result.out.find("\nCN=Person 0003,OU=Users,DC=keldor,DC=example: No email\n"), std::string::npos);

  ExpectTheSameRun(windowed, one);
}

TEST(LookupWindow, TheFirstFailureInMemberOrderEndsTheReport) {
  const size_t failing = 49;  // the 50th member
  Scripts scripts = MakeScripts(100, failing);
  ReportRun one = RunMembers(scripts.oneAtATime, "1");
  ReportRun windowed = RunMembers(scripts.windowed, std::to_string(kWindow));

  const std::string fatal =
      "LDAP Result Code 50 \"Insufficient Access Rights\": no access to " + PeopleDns(100)[failing];
  testing_support::ExpectFatal(one.result, fatal);
  testing_support::ExpectFatal(windowed.result, fatal);
  EXPECT_EQ(windowed.result.out, one.result.out);
  EXPECT_NE(one.result.out.find("Rick Roe48"), std::string::npos);
  for (size_t i = failing; i < 100; ++i) {
    EXPECT_EQ(windowed.result.out.find("Roe" + std::to_string(i) + ","), std::string::npos) << i;
  }
  // Every member up to the 64th was asked for, in order, and more were
  // already on their way when the failure was read.
  ASSERT_EQ(windowed.record.requests.size(), 3u + 2 * kWindow) << windowed.record.raw;
  for (size_t i = 0; i < 2 * kWindow; ++i) {
    EXPECT_EQ(windowed.record.requests[3 + i], test_bytes::Hex(scripts.lookups[i])) << i;
  }
  EXPECT_NE(windowed.record.trailing, "");
}

// The window reaches into the groups that follow as long as their members
// need no search of their own; a group whose members come in slices waits
// for every look-up before it, so its slice request keeps its place.
TEST(LookupWindow, ReachesAcrossGroupsUpToOneWithSlices) {
  const std::vector<std::string> people = PeopleDns(43);
  const std::string a = "CN=AWS SSO 1 A,OU=Groups,DC=keldor,DC=example";
  const std::string b = "CN=AWS SSO 1 B,OU=Groups,DC=keldor,DC=example";
  const std::string c = "CN=AWS SSO 1 C,OU=Groups,DC=keldor,DC=example";
  std::vector<std::string> opening = SecureAndBind();
  opening.insert(
      opening.end(),
      {"read", Send(Message(3, EntryOp(a, {{"cn", {"AWS SSO 1 A"}}, {"member", Part(people, 0, 20)}})) +
                    Message(3, EntryOp(b, {{"cn", {"AWS SSO 1 B"}}, {"member", Part(people, 20, 40)}})) +
                    Message(3, EntryOp(c, {{"cn", {"AWS SSO 1 C"}}, {"member;range=0-1", Part(people, 40, 42)}})) +
                    Message(3, DoneResult(0)))});
  // Member i is looked up under ID 4 + i, but the members of C after C's
  // slice request (ID 44) under 5 + i.
  auto answer = [&](size_t i) {
    uint64_t id = i < 40 ? 4 + i : 5 + i;
    std::string all;
    for (const std::string& message : AnswersTo(i, id, people[i], SIZE_MAX)) all += message;
    return all;
  };
  const std::string slice =
      Send(MessageWithId(44, EntryOp(c, {{"member;range=2-*", {people[42]}}})) + MessageWithId(44, DoneResult(0)));

  std::vector<std::string> one = opening;
  for (size_t i = 0; i < 43; ++i) {
    if (i == 40) one.insert(one.end(), {"read", slice});
    one.insert(one.end(), {"read", Send(answer(i))});
  }
  std::vector<std::string> windowed = opening;
  auto readAndAnswer = [&](size_t from, size_t to) {  // answered last first
    for (size_t i = from; i < to; ++i) windowed.push_back("read");
    for (size_t i = to; i > from; --i) windowed.push_back(Send(answer(i - 1)));
  };
  readAndAnswer(0, 32);  // all of A and the start of B before any answer
  readAndAnswer(32, 40);
  windowed.insert(windowed.end(), {"read", slice});
  readAndAnswer(40, 43);

  ReportRun oneRun = RunMembers(one, "1");
  ReportRun windowedRun = RunMembers(windowed, std::to_string(kWindow));
  EXPECT_EQ(oneRun.result.err, "");
  EXPECT_EQ(oneRun.result.status, 0);
  ASSERT_EQ(oneRun.record.requests.size(), 3u + 44u) << oneRun.record.raw;
  EXPECT_EQ(oneRun.record.requests[3 + 40], test_bytes::Hex(SliceRequest(44, c, "member;range=2-*")));
  EXPECT_NE(oneRun.result.out.find("\nC: \n"), std::string::npos) << oneRun.result.out;
  ExpectTheSameRun(windowedRun, oneRun);
}

TEST(LookupWindow, RefusedValuesStopBeforeAnyConnection) {
  const std::string refusal = "Error: the setting ldapwindow (LDAPWINDOW) must be a whole number from 1 to 256\n";
  // Nothing listens on port 1: a connection attempt would say so.
  auto run = [](const std::map<std::string, std::optional<std::string>>& env, const std::string& config) {
    TempDir dir;
    ProcessOptions options;
    options.cwd = dir.path();
    options.env = {{"LDAPUSER", "u"}, {"LDAPPASS", "p"}, {"LDAPSERV", "127.0.0.1:1"}, {"LDAPWINDOW", std::nullopt}};
    for (const auto& [name, value] : env) options.env[name] = value;
    if (!config.empty()) dir.WriteFile("config.yaml", config);
    return testing_support::RunTessarow({"members", "-a", "1"}, options);
  };
  for (const char* value : {"0", "257", "abc", "-1", "32 ", "1e2"}) {
    ProcessResult result = run({{"LDAPWINDOW", value}}, "");
    EXPECT_EQ(result.err, refusal) << value;
    EXPECT_EQ(result.out, "") << value;
    EXPECT_EQ(result.status, 1) << value;
  }
  // From the file, whose other values are never shown.
  ProcessResult fromFile = run({{"LDAPPASS", std::nullopt}}, "ldappass: hidden-secret\nldapwindow: 0\n");
  EXPECT_EQ(fromFile.err, "Using config file: config.yaml\n" + refusal);
  EXPECT_EQ(fromFile.status, 1);
  // The variable, when set, stands for the file's value; empty, it does not.
  EXPECT_EQ(run({{"LDAPWINDOW", "0"}}, "ldapwindow: 8\n").err, "Using config file: config.yaml\n" + refusal);
  EXPECT_EQ(run({{"LDAPWINDOW", ""}}, "ldapwindow: 300\n").err, "Using config file: config.yaml\n" + refusal);
  // An accepted value goes on to connect (and fails to, here).
  ProcessResult accepted = run({{"LDAPWINDOW", "256"}}, "");
  EXPECT_NE(accepted.err, refusal);
  EXPECT_EQ(accepted.status, 1);
  EXPECT_EQ(accepted.out, "\n");
}

}  // namespace
}  // namespace ldap_testing
