// The account reports against answers no slapd gives: attribute names in
// other letter case or with options, groups without a cn, a member listed
// twice, and large groups whose members come in slices. The scripted server
// (tests/fixtures/scripted_ldap) sends exact bytes.
#include <gtest/gtest.h>

#include "ldap/sliced_groups.h"

namespace ldap_testing {
namespace {

// Both the name of Jane's entry and the member value the reports must match byte for byte, escaped
// comma included.
const std::string kJane = "CN=Doe\\, Jane,OU=Users,DC=keldor,DC=example";

// Prepends the steps SecureAndBind returns. The searches scripted after them answer message IDs
// counting up from 3.
std::vector<std::string> Script(std::vector<std::string> steps) {
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), steps.begin(), steps.end());
  return script;
}

// Only an attribute named exactly "cn" gives the name. Alpha, with "CN", is shown by its DN, and
// Beta, with two cn values, uses the first. The order (Beta, Zeta, then Alpha's DN) fits a sort on
// the name each line uses.
TEST(ScriptedAccounts, GroupWithoutLowerCaseCnShowsItsDn) {
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp("CN=AWS SSO 1 Zeta,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 1 Zeta"}}, {"member;range=0-1499", {kJane}}}))),
      Send(Message(3, EntryOp("CN=AWS SSO 1 Alpha,OU=Groups,DC=keldor,DC=example", {{"CN", {"AWS SSO 1 Alpha"}}}))),
      Send(Message(3, EntryOp("CN=AWS SSO 1 Beta,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 1 Beta", "Another Name"}}}))),
      Send(Message(3, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-a"});
  server.Finish();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // Alpha's DN is printed as it is, without the prefix rewrite, even though it contains "AWS SSO "
  // after "CN=".
  EXPECT_EQ(run.out,
            "\n"
            "All AWS SSO accounts. \n"
            "Account, Role: 1 Beta\n"
            "Account, Role: 1 Zeta\n"
            "CN=AWS SSO 1 Alpha,OU=Groups,DC=keldor,DC=example\n"
            "\n");
}

// The first search (ID 3) finds Jane's entry by address, and the second (ID 4) returns the groups.
// Only an attribute named exactly "member" is read, so the "member;binary" and "Member" values
// match nothing.
TEST(ScriptedAccounts, OnlyMemberValuesUnderTheExactNameMatch) {
  const std::string noCn = "CN=AWS SSO 2 Ops,OU=Groups,DC=keldor,DC=example";
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp(kJane, {{"distinguishedName", {kJane}}}))),
      Send(Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp("CN=AWS SSO 2 Admin,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 2 Admin"}}, {"member;binary", {kJane}}}))),
      Send(Message(4, EntryOp("CN=AWS SSO 2 Dev,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 2 Dev"}}, {"Member", {kJane}}}))),
      // Listed twice: one line per match.
      Send(Message(4, EntryOp(noCn, {{"member", {kJane, "CN=Other,DC=keldor,DC=example", kJane}}}))),
      Send(Message(4, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-e", "jane.doe@keldor.example", "-a"});
  server.Finish();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // The group without a cn is shown by its DN, unrewritten, once for each of the two member values
  // equal to Jane's DN.
  EXPECT_EQ(run.out, "\nAWS SSO accounts under this user: \n" + noCn + "\n" + noCn + "\n\n");
}

// Only the attribute spelled "memberOf" is read, so the lower-case "memberof" value is ignored.
TEST(ScriptedAccounts, AllGroupsReadOnlyTheExactMemberOfName) {
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp(kJane, {{"distinguishedName", {kJane}}}))),
      Send(Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp(kJane, {{"cn", {"Doe, Jane"}},
                                      {"memberof", {"CN=Ignored,OU=Groups,DC=keldor,DC=example"}},
                                      {"memberOf", {"CN=A\\,B\\\\,OU=Groups,DC=keldor,DC=example",
                                                    "OU=Groups,DC=keldor,DC=example"}}}))),
      Send(Message(4, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-e", "jane.doe@keldor.example"});
  Record record = server.Finish();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // Each value is cut at the first comma not escaped: "CN=A\,B\\,..." keeps "A\,B\\", whose
  // backslashes are an escaped comma and an escaped backslash. "OU=Groups" has no "CN=", so it
  // gets no label.
  EXPECT_EQ(run.out,
            "\n"
            "All accounts under this user: \n"
            "Account, Role: A\\,B\\\\\n"
            "OU=Groups\n"
            "\n");
  // Plain memberOf values: no follow-up.
  EXPECT_EQ(record.requests.size(), 4u) << record.raw;
  EXPECT_EQ(record.trailing, "");
}

// A person in 3,200 groups: memberOf comes in three slices, the last two
// fetched by the person's DN (escaped in the filter, so its exact bytes reach
// the server), and every group is printed in the order of the slices.
TEST(ScriptedAccounts, APersonInMoreGroupsThanOneSliceHoldsSeesThemAll) {
  // From the expected lines, each DN's first component is "CN=Group NNNN", numbered 0000 to 3199
  // in slice order.
  const std::vector<std::string> groups = GroupDns(3200);
  // The first answer holds values 0 to 1499. Each follow-up asks from the index after the last one
  // received: 1499 + 1 = 1500, then 2999 + 1 = 3000. An upper bound of "*" marks the last slice.
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp(kJane, {{"distinguishedName", {kJane}}})) + Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp(kJane, {{"cn", {"Doe, Jane"}}, {"memberOf;range=0-1499", Part(groups, 0, 1500)}})) +
           Message(4, DoneResult(0))),
      "read",
      Send(Message(5, EntryOp(kJane, {{"memberOf;range=1500-2999", Part(groups, 1500, 3000)}})) +
           Message(5, DoneResult(0))),
      "read",
      Send(Message(6, EntryOp(kJane, {{"memberOf;range=3000-*", Part(groups, 3000, 3200)}})) +
           Message(6, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-e", "jane.doe@keldor.example"});
  Record record = server.Finish();

  std::string expected = "\nAll accounts under this user: \n";
  for (int i = 0; i < 3200; ++i) {
    char line[64];
    // %04d pads with zeros, so i = 7 gives "Group 0007", and 64 bytes holds the longest line.
    std::snprintf(line, sizeof line, "Account, Role: Group %04d\n", i);
    expected += line;
  }
  expected += "\n";
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
  // Six requests: two from SecureAndBind, the person lookup, the memberOf search and two
  // follow-ups.
  ASSERT_EQ(record.requests.size(), 6u) << record.raw;
  // The first follow-up written out against the bytes that arrived. The quoted parts show the
  // search base, a filter on objectClass user and the person's DN sent with its backslash as is,
  // and the attribute asked for.
  EXPECT_EQ(record.requests[4],
            HexOf("30 81 C3 02 01 05 63 81 97 04 14 'DC=keldor,DC=example' 0A 01 02 0A 01 00 02 01 00 02 01 00 01 01 00"
                  " A0 57 A3 13 04 0B 'objectClass' 04 04 'user'"
                  " A3 40 04 11 'distinguishedName' 04 2B 'CN=Doe\\, Jane,OU=Users,DC=keldor,DC=example'"
                  " 30 17 04 15 'memberOf;range=1500-*'"
                  " A0 24 30 22 04 16 '1.2.840.113556.1.4.319' 04 08 30 06 02 02 01 F4 04 00"));
  // The helper must build exactly those bytes, so the second follow-up is checked through the
  // helper alone.
  EXPECT_EQ(record.requests[4], test_bytes::Hex(MemberOfSliceRequest(5, kJane, "memberOf;range=1500-*")));
  EXPECT_EQ(record.requests[5], test_bytes::Hex(MemberOfSliceRequest(6, kJane, "memberOf;range=3000-*")));
  EXPECT_EQ(record.trailing, "");
}

// 3,200 members in slices of 1,500: the person is only in the last one,
// which takes two follow-ups for the group's DN (escaped in the filter, so its
// exact bytes reach the server). The group with plain member values needs none.
TEST(ScriptedAccounts, APersonInTheLastSliceOfALargeGroupIsFound) {
  // The parentheses, escaped comma and asterisk in this DN must all reach the server exactly
  // inside the follow-up filter.
  const std::string big = "CN=AWS SSO 1 Big (all)\\, *,OU=Groups,DC=keldor,DC=example";
  const std::vector<std::string> people = PeopleDns(3200);
  // Index 3100 lies in the third slice (3000 to 3199), so two follow-ups are needed before the
  // match appears.
  const std::string& person = people[3100];
  ScriptedServer server(Script({
      "read",
      Send(Message(3, EntryOp(person, {{"distinguishedName", {person}}})) + Message(3, DoneResult(0))),
      "read",
      Send(Message(4, EntryOp(big, {{"cn", {"AWS SSO 1 Big"}}, {"member;range=0-1499", Part(people, 0, 1500)}})) +
           Message(4, EntryOp("CN=AWS SSO 1 Small,OU=Groups,DC=keldor,DC=example",
                              {{"cn", {"AWS SSO 1 Small"}}, {"member", {people[0]}}})) +
           Message(4, DoneResult(0))),
      "read",
      Send(Message(5, EntryOp(big, {{"member;range=1500-2999", Part(people, 1500, 3000)}})) +
           Message(5, DoneResult(0))),
      "read",
      Send(Message(6, EntryOp(big, {{"member;range=3000-*", Part(people, 3000, 3200)}})) +
           Message(6, DoneResult(0))),
  }));
  ProcessResult run = RunTessarowAgainst(server, {"accounts", "-e", "person@keldor.example", "-a"});
  Record record = server.Finish();

  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\nAWS SSO accounts under this user: \nAccount, Role: 1 Big\n\n");
  ASSERT_EQ(record.requests.size(), 6u) << record.raw;
  // Both follow-ups name the big group's DN, and each starts where the previous slice ended.
  EXPECT_EQ(record.requests[4], test_bytes::Hex(SliceRequest(5, big, "member;range=1500-*")));
  EXPECT_EQ(record.requests[5], test_bytes::Hex(SliceRequest(6, big, "member;range=3000-*")));
  EXPECT_EQ(record.trailing, "");
}

// How the slices of one group are read, by the lines of `accounts -e -a`:
// the group line comes once per member value that is the person's DN.
struct SliceCase {
  const char* what;
  std::vector<Attribute> group;                 // the group's member attributes
  std::vector<std::vector<Attribute>> replies;  // the answer to each follow-up
  std::vector<std::string> asked;               // what each follow-up asks for
  // How many times the group line must appear. Zero means the report prints its no-accounts
  // message instead.
  int lines;
};

TEST(ScriptedAccounts, SlicesOfOneGroup) {
  const std::string x = "CN=X,DC=keldor,DC=example";
  const std::string y = "CN=Y,DC=keldor,DC=example";
  const std::string z = "CN=Z,DC=keldor,DC=example";
  const SliceCase cases[] = {
      {"one slice that is already the last", {{"member;range=0-*", {x, kJane}}}, {}, {}, 1},
      {"plain and sliced values both count", {{"member", {kJane}}, {"member;range=0-*", {x, kJane}}}, {}, {}, 2},
      {"a follow-up answered with no value ends it", {{"member;range=0-1", {x, kJane}}}, {{}}, {"member;range=2-*"}, 1},
      {"a follow-up that sends the same slice again ends it, its values kept",
       {{"member;range=0-1", {x, y}}}, {{{"member;range=0-1", {x, kJane}}}}, {"member;range=2-*"}, 1},
      {"a follow-up may skip ahead",
       {{"member;range=0-1", {x, y}}},
       {{{"member;range=5-6", {z}}}, {{"member;range=7-*", {kJane}}}},
       {"member;range=2-*", "member;range=7-*"},
       1},
      {"plain member in a follow-up is no slice", {{"member;range=0-1", {x, y}}}, {{{"member", {kJane}}}},
       {"member;range=2-*"}, 0},
      {"a malformed range ends it, its values kept", {{"member;range=5-2", {kJane}}}, {}, {}, 1},
      {"the option in other letter case is not read", {{"member;Range=0-*", {kJane}}}, {}, {}, 0},
  };
  // Backslash, parentheses and asterisk of the DN reach the server as they are.
  const std::string ops = "CN=Ops\\, (x)*";
  // The first follow-up, written out; the others are built alike.
  EXPECT_EQ(test_bytes::Hex(SliceRequest(5, ops, "member;range=2-*")),
            HexOf("30 81 A0 02 01 05 63 75 04 14 'DC=keldor,DC=example' 0A 01 02 0A 01 00 02 01 00 02 01 00 01 01 00"
                  " A0 3A A3 14 04 0B 'objectClass' 04 05 'group' A3 22 04 11 'distinguishedName' 04 0D 'CN=Ops\\, (x)*'"
                  " 30 12 04 10 'member;range=2-*'"
                  " A0 24 30 22 04 16 '1.2.840.113556.1.4.319' 04 08 30 06 02 02 01 F4 04 00"));
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Attribute> group = c.group;
    // Every case gets the same cn, so every matching line reads "Account, Role: 1 Ops".
    group.insert(group.begin(), Attribute{"cn", {"AWS SSO 1 Ops"}});
    std::vector<std::string> script = Script({
        "read",
        Send(Message(3, EntryOp(kJane, {{"distinguishedName", {kJane}}})) + Message(3, DoneResult(0))),
        "read",
        Send(Message(4, EntryOp(ops, group)) + Message(4, DoneResult(0))),
    });
    for (size_t i = 0; i < c.replies.size(); ++i) {
      int id = 5 + static_cast<int>(i);
      // An empty reply sends only the done message, with no entry, for that follow-up.
      std::string entry = c.replies[i].empty() ? "" : Message(id, EntryOp(ops, c.replies[i]));
      script.insert(script.end(), {"read", Send(entry + Message(id, DoneResult(0)))});
    }
    ScriptedServer server(script);
    ProcessResult run = RunTessarowAgainst(server, {"accounts", "-e", "jane.doe@keldor.example", "-a"});
    Record record = server.Finish();

    std::string lines;
    for (int i = 0; i < c.lines; ++i) lines += "Account, Role: 1 Ops\n";
    if (c.lines == 0) lines = "No accounts found with this email and group prefix.\n";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "\nAWS SSO accounts under this user: \n" + lines + "\n");
    // Four fixed requests, plus exactly one per expected follow-up. Any extra request would fail
    // the size check.
    ASSERT_EQ(record.requests.size(), 4 + c.asked.size()) << record.raw;
    for (size_t i = 0; i < c.asked.size(); ++i) {
      // Each follow-up must use message ID 5 + i and ask for the attribute the case lists.
      EXPECT_EQ(record.requests[4 + i], test_bytes::Hex(SliceRequest(5 + i, ops, c.asked[i])));
    }
    EXPECT_EQ(record.trailing, "");
  }
}

}  // namespace
}  // namespace ldap_testing
