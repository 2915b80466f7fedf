// The membership report against answers no slapd gives: a group without a
// lower-case cn, member values under other attribute names, a member look-up
// that answers more than a name and an address, and large groups whose
// members come in slices. The scripted server (tests/fixtures/scripted_ldap)
// sends exact bytes.
#include <gtest/gtest.h>

#include "ldap/sliced_groups.h"

namespace ldap_testing {
namespace {

TEST(ScriptedMembers, GroupsWithoutCnOrPlainMemberValues) {
  const std::string noCn = "CN=AWS SSO 1 Admin,OU=Groups,DC=keldor,DC=example";
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {
      "read",
      Send(Message(3, EntryOp(noCn, {{"CN", {"AWS SSO 1 Admin"}}, {"member", {"CN=x,DC=keldor,DC=example",
                                                                               "CN=y,DC=keldor,DC=example"}}}))),
      Send(Message(3, EntryOp("CN=AWS SSO 1 Ops,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 1 Ops"}}, {"Member", {"CN=z,DC=keldor,DC=example"}}}))),
      Send(Message(3, DoneResult(0))),
      // Ops comes first (by name) and has no value under the exact name
      // member: no look-up.
      "read",
      Send(Message(4, EntryOp("CN=x,DC=keldor,DC=example", {{"cn", {"Doe, Jane"}}, {"mail", {"jane@k.example"}}}))),
      Send(Message(4, DoneResult(0))),
      "read",
      Send(Message(5, EntryOp("CN=y,DC=keldor,DC=example",
                              {{"cn", {"Roe,Rick"}}, {"mail", {"r@k.example"}}, {"sn", {"Roe"}}}))),
      Send(Message(5, DoneResult(0))),
  });
  ScriptedServer server(script);
  ProcessResult run = RunTessarowAgainst(server, {"members", "-a", "1", "-e"});
  Record record = server.Finish();

  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\n"
            "Ops: \n"
            "\n" +
                noCn + ": \n"
                       " Jane Doe: jane@k.example\n"
                       "Rick Roe: No email\n"  // three values: no address shown
                       "\n"
                       "\n");
  EXPECT_EQ(record.requests.size(), 5u) << record.raw;
}

// Where request `index` of the record differs from `expected`, or -1.
long FirstDifference(const Record& record, size_t index, const std::vector<std::string>& expected) {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (index + i >= record.requests.size() || record.requests[index + i] != test_bytes::Hex(expected[i])) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// 3,200 members in slices of 1,500: two follow-ups fetch the rest before the
// first look-up, then every member is looked up in the order of the slices.
TEST(ScriptedMembers, AllSlicesOfALargeGroupAreListedInOrder) {
  const std::string big = "CN=AWS SSO 1 Big,OU=Groups,DC=keldor,DC=example";
  const std::vector<std::string> people = PeopleDns(3200);
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {
      "read",
      Send(Message(3, EntryOp(big, {{"cn", {"AWS SSO 1 Big"}}, {"member;range=0-1499", Part(people, 0, 1500)}})) +
           Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp(big, {{"member;range=1500-2999", Part(people, 1500, 3000)}})) +
           Message(4, DoneResult(0))),
      "read",
      Send(Message(5, EntryOp(big, {{"member;range=3000-*", Part(people, 3000, 3200)}})) +
           Message(5, DoneResult(0))),
  });
  std::string expectedOut = "\nBig: \n";
  std::vector<std::string> lookups;
  for (size_t i = 0; i < people.size(); ++i) {
    uint64_t id = 6 + i;
    std::string name = "Person " + std::to_string(i);
    script.insert(script.end(), {"read", Send(MessageWithId(id, EntryOp(people[i], {{"name", {name}}})) +
                                              MessageWithId(id, DoneResult(0)))});
    expectedOut += name + "\n";
    lookups.push_back(LookupRequest(id, people[i]));
  }
  expectedOut += "\n\n";
  ScriptedServer server(script);
  ProcessResult run = RunTessarowAgainst(server, {"members", "-a", "1"});
  Record record = server.Finish();

  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expectedOut);
  ASSERT_EQ(record.requests.size(), 3205u);
  EXPECT_EQ(record.requests[3], test_bytes::Hex(SliceRequest(4, big, "member;range=1500-*")));
  EXPECT_EQ(record.requests[4], test_bytes::Hex(SliceRequest(5, big, "member;range=3000-*")));
  EXPECT_EQ(FirstDifference(record, 5, lookups), -1);
  EXPECT_EQ(record.trailing, "");
}

// Plain member values come first, then the slices in the order they arrived.
TEST(ScriptedMembers, PlainValuesThenSlicesThenFollowUps) {
  const std::string group = "CN=AWS SSO 1 Ops,OU=Groups,DC=keldor,DC=example";
  const std::vector<std::string> people = PeopleDns(5);
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {
      "read",
      Send(Message(3, EntryOp(group, {{"member;range=0-1", {people[2], people[3]}},
                                      {"cn", {"AWS SSO 1 Ops"}},
                                      {"member", {people[0], people[1]}}})) +
           Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp(group, {{"member;range=2-*", {people[4]}}})) + Message(4, DoneResult(0))),
  });
  std::vector<std::string> lookups;
  for (int i = 0; i < 5; ++i) {
    script.insert(script.end(), {"read", Send(Message(5 + i, DoneResult(0)))});
    lookups.push_back(LookupRequest(5 + i, people[i]));
  }
  ScriptedServer server(script);
  ProcessResult run = RunTessarowAgainst(server, {"members", "-a", "1"});
  Record record = server.Finish();

  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "\nOps: \n" + people[0] + "\n" + people[1] + "\n" + people[2] + "\n" + people[3] + "\n" +
                         people[4] + "\n\n\n");
  ASSERT_EQ(record.requests.size(), 9u) << record.raw;
  EXPECT_EQ(record.requests[3], test_bytes::Hex(SliceRequest(4, group, "member;range=2-*")));
  EXPECT_EQ(FirstDifference(record, 4, lookups), -1);
}

}  // namespace
}  // namespace ldap_testing
