// The searches end to end against the scripted server: the exact octets of
// each page, message IDs in sequence, cookies, nothing after the last page,
// and what reaches the caller.
#include <gtest/gtest.h>

#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

using Lines = std::vector<std::string>;

// The fixed part every search request here shares, between its operation header and its filter:
// the base dn and the search settings. Each expected request below is assembled from it.
const std::string kSearchHead = "04 14 'DC=keldor,DC=example' 0A 01 02 0A 01 00 02 01 00 02 01 00 01 01 00";
// The encoded filter for kGroupSearch; both group pages carry it unchanged.
const std::string kGroupFilter = "A0 27 A3 14 04 0B 'objectClass' 04 05 'group' A4 0F 04 02 'cn' 30 09 80 07 'AWS SSO'";
// The paging control with an empty cookie, which the first request of each search carries; later
// pages carry the same control with the server's cookie instead.
const std::string kFirstPage = "A0 24 30 22 04 16 '1.2.840.113556.1.4.319' 04 08 30 06 02 02 01 F4 04 00";
const char kGroupSearch[] = "(&(objectClass=group)(cn=AWS SSO*))";

// One driver run with five operations: two finds that have nothing to send, a user lookup, and a
// map over the paged group search. The five recorded requests are StartTLS, bind, the lookup and
// the two group pages, so the empty finds send nothing.
TEST(DirectorySearch, PagesIdsCookiesAndTheResultsOfEachOperation) {
  std::string jane = "CN=Jane,OU=People,DC=keldor,DC=example";
  std::string g1 = "CN=AWS SSO 1,DC=keldor,DC=example";
  std::string g2 = "CN=AWS SSO 2,DC=keldor,DC=example";
  std::string g3 = "CN=AWS SSO 3,DC=keldor,DC=example";
  // After StartTLS and bind, each read waits for one request and the Send after it answers; the
  // answers' IDs must be the ones the client used, 3 to 5 here, or they would be taken as
  // unexpected messages.
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {
      "read",  // the user lookup, ID 3: two entries hold the address
      Send(Message(3, EntryOp(jane, {{"distinguishedName", {jane}}})) +
           Message(3, EntryOp("CN=Other", {{"distinguishedName", {"CN=Other"}}})) + Message(3, DoneResult(0))),
      "read",  // the group search, first page, ID 4
      Send(Message(4, EntryOp(g1, {{"cn", {"AWS SSO 1"}}, {"member", {"m1", "m2"}}})) +
           Message(4, ReferenceOp("ldap://elsewhere/DC=keldor,DC=example")) +
           Message(4, EntryOp("CN=No Attributes", {})) +
           Message(4, EntryOp(g2, {{"member;range=0-1", {"x"}}, {"cn", {"AWS SSO 2"}}, {"member", {"y"}}})) +
           Message(4, DoneResult(0), PagedControls("c1"))),
      "read",  // second page, ID 5, with the cookie
      Send(Message(5, EntryOp(g3, {{"cn", {"AWS SSO 3"}}, {"member", {}}})) +
           Message(5, EntryOp(g1, {{"member", {"m3"}}})) + Message(5, DoneResult(0), PagedControls(""))),
  });
  ScriptedServer server(script);
  ProcessResult run = RunDriver(server.address(), {"find", "", "cn", "find", "(cn=x)", "", "user", "a*b@x", "map",
                                                   kGroupSearch, "cn,member"});
  Record record = server.Finish();

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // An empty filter and an empty attribute list each print Empty input; the lookup keeps the first
  // of its two entries; the map merges g1's members across both pages, drops the reference, the
  // entry without attributes and g3's empty member, and prints g2 as cn, member, member;range=0-1
  // although the server sent the ranged name first.
  EXPECT_EQ(run.out,
            "connected\n"
            "Empty input\n"
            "Empty input\n"
            "user " + jane + "\n"
            "dn " + g1 + "\n"
            "  cn: [AWS SSO 1]\n"
            "  member: [m1] [m2] [m3]\n"
            "dn " + g2 + "\n"
            "  cn: [AWS SSO 2]\n"
            "  member: [y]\n"
            "  member;range=0-1: [x]\n"
            "dn " + g3 + "\n"
            "  cn: [AWS SSO 3]\n");

  ASSERT_EQ(record.requests.size(), 5u) << record.raw;
  // The lookup asks for distinguishedName only, and the address a*b@x goes out as one literal
  // value, asterisk included, followed by the first-page control.
  EXPECT_EQ(record.requests[2],
            HexOf("30 74 02 01 03 63 49 " + kSearchHead +
                  " A3 0D 04 04 'mail' 04 05 'a*b@x' 30 13 04 11 'distinguishedName' " + kFirstPage));
  EXPECT_EQ(record.requests[3],
            HexOf("30 81 87 02 01 04 63 5C " + kSearchHead + " " + kGroupFilter +
                  " 30 0C 04 02 'cn' 04 06 'member' " + kFirstPage));
  // Second page: the same search under message ID 5, its control now carrying the cookie c1 from
  // the first page's done; the empty cookie on this page's done ends the search.
  EXPECT_EQ(record.requests[4],
            HexOf("30 81 89 02 01 05 63 5C " + kSearchHead + " " + kGroupFilter +
                  " 30 0C 04 02 'cn' 04 06 'member'"
                  " A0 26 30 24 04 16 '1.2.840.113556.1.4.319' 04 0A 30 08 02 02 01 F4 04 02 'c1'"));
  EXPECT_EQ(record.trailing, "") << "a request after the last page";
}

// Looks up by dn, asking for name and mail. The dn keeps its backslash in the filter, values print
// in the order the server sent them, mail before name, and a dn that matches nothing prints
// nothing and is not an error.
TEST(DirectorySearch, LookupNameEscapesTheDnAndReturnsValuesInServerOrder) {
  std::string dn = "CN=Doe\\, Jane,OU=People,DC=keldor,DC=example";
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {
      "read", Send(Message(3, EntryOp(dn, {{"mail", {"jane@keldor.example"}}, {"name", {"Jane Doe"}}})) +
                   Message(3, DoneResult(0))),
      "read", Send(Message(4, DoneResult(0))),
  });
  ScriptedServer server(script);
  ProcessResult run =
      RunDriver(server.address(), {"name", dn, "name,mail", "name", "CN=Nobody,DC=keldor,DC=example", "name,mail"});
  Record record = server.Finish();

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "connected\nvalue jane@keldor.example\nvalue Jane Doe\n");
  // StartTLS, bind and one request per lookup; only the first lookup's bytes are checked.
  ASSERT_EQ(record.requests.size(), 4u) << record.raw;
  EXPECT_EQ(record.requests[2],
            HexOf("30 81 B9 02 01 03 63 81 8D " + kSearchHead +
                  " A0 58 A3 13 04 0B 'objectClass' 04 04 'user' A3 41 04 11 'distinguishedName' 04 2C '" + dn +
                  "' 30 0C 04 04 'name' 04 04 'mail' " + kFirstPage));
}

// The done carries no paging control, so the client asks for no second page: three requests in
// all, and nothing trailing.
TEST(DirectorySearch, AServerThatIgnoresPagingGetsOneRequest) {
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {"read", Send(Message(3, EntryOp("CN=a", {{"cn", {"a"}}})) + Message(3, DoneResult(0)))});
  ScriptedServer server(script);
  ProcessResult run = RunDriver(server.address(), {"find", "(cn=*)", "cn"});
  Record record = server.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "connected\nvalue a\n");
  EXPECT_EQ(record.requests.size(), 3u);
  EXPECT_EQ(record.trailing, "");
}

TEST(DirectorySearch, LargeAndIndefiniteResponses) {
  // 1200 entries in one burst, a value of 300,000 bytes, and a message in
  // indefinite-length form.
  std::string burst;
  for (int i = 0; i < 1200; ++i) burst += Message(3, EntryOp("CN=e" + std::to_string(i), {{"cn", {std::to_string(i)}}}));
  std::string big(300000, 'v');
  big[0] = '\xFF';  // not UTF-8: taken byte for byte
  burst += Message(3, EntryOp("CN=big", {{"cn", {big}}}));
  burst += test_bytes::Bytes(
      "30 80 02 01 03 64 80 04 01 'x' 30 80 30 80 04 02 'cn' 31 80 04 01 'z' 00 00 00 00 00 00 00 00 00 00");
  burst += Message(3, DoneResult(0));
  std::vector<std::string> script = SecureAndBind();
  script.insert(script.end(), {"read", Send(burst)});
  ScriptedServer server(script);
  ProcessResult run = RunDriver(server.address(), {"find", "(cn=*)", "cn"});
  server.Finish();

  ASSERT_EQ(run.status, 0) << run.err;
  std::string expected = "connected\n";
  // Expected values in arrival order: the 1200 numbered ones, then the large value unchanged, then
  // z from the indefinite-length message.
  for (int i = 0; i < 1200; ++i) expected += "value " + std::to_string(i) + "\n";
  expected += "value " + big + "\nvalue z\n";
  // Compared with == inside EXPECT_TRUE so a mismatch reports only the two sizes instead of
  // printing outputs over 300,000 bytes long.
  EXPECT_TRUE(run.out == expected) << "output differs; sizes " << run.out.size() << " and " << expected.size();
}

// Each case makes the map operation fail, on the first page, on a later page, or on a malformed or
// cut-off answer. The process must exit with status 1, print no entry at all, even from pages
// already received, and log exactly one error text.
TEST(DirectorySearch, AFailingPageEndsTheProcessAndDropsItsEntries) {
  struct Case {
    std::string name;
    std::vector<std::string> pages;
    std::string error;
  };
  const Case cases[] = {
      {"first page",
       {"read", Send(Message(3, EntryOp("CN=a", {{"cn", {"a"}}})) + Message(3, DoneResult(4, "too many")))},
       "LDAP Result Code 4 \"Size Limit Exceeded\": too many"},
      {"second page",
       {"read", Send(Message(3, EntryOp("CN=a", {{"cn", {"a"}}})) + Message(3, DoneResult(0), PagedControls("k"))),
        "read", Send(Message(4, EntryOp("CN=b", {{"cn", {"b"}}})) + Message(4, DoneResult(32, "no base")))},
       "LDAP Result Code 32 \"No Such Object\": no base"},
      {"done of the wrong shape", {"read", Send(Message(3, Tlv(0x65, Tlv(0x0A, std::string(1, '\0')))))},
       "LDAP Result Code 200 \"Network Error\": Invalid packet format"},
      {"stream ends inside an entry",
       {"read", Send(Message(3, EntryOp("CN=a", {{"cn", {"a"}}})).substr(0, 9)), "close"},
       "unable to read LDAP response packet: unexpected EOF"},
      {"entry without attributes element", {"read", Send(Message(3, Tlv(0x64, Octets("CN=a"))))},
       "LDAP Result Code 200 \"Network Error\": ldap: malformed search result entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> script = SecureAndBind();
    script.insert(script.end(), c.pages.begin(), c.pages.end());
    ScriptedServer server(script);
    ProcessResult run = RunDriver(server.address(), {"map", "(cn=*)", "cn"});
    server.Finish();
    EXPECT_EQ(run.status, 1);
    // Only the connect line: entries received before the failure, such as CN=a, never reach the
    // output.
    EXPECT_EQ(run.out, "connected\n");
    EXPECT_EQ(LoggedTexts(run.err), Lines{c.error});
  }
}

// A filter that does not compile is reported before anything goes out: the empty map filter, an
// address holding a byte that is not UTF-8, and the replacement character itself written in UTF-8,
// which is refused as well.
TEST(DirectorySearch, FiltersThatDoNotCompileSendNothing) {
  struct Case {
    std::vector<std::string> operation;
    std::string error;
  };
  const Case cases[] = {
      {{"map", "", "cn"}, "LDAP Result Code 201 \"Filter Compile Error\": ldap: filter does not start with an '('"},
      {{"user", "a\xFF" "b@x"}, "LDAP Result Code 201 \"Filter Compile Error\": ldap: error reading rune at position 7"},
      {{"user", "\xEF\xBF\xBD"}, "LDAP Result Code 201 \"Filter Compile Error\": ldap: error reading rune at position 6"},
  };
  for (const Case& c : cases) {
    ScriptedServer server(SecureAndBind());
    ProcessResult run = RunDriver(server.address(), c.operation);
    Record record = server.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "connected\n");
    EXPECT_EQ(LoggedTexts(run.err), Lines{c.error});
    // Only StartTLS and bind were recorded, and no partial request trails them.
    EXPECT_EQ(record.requests.size(), 2u);
    EXPECT_EQ(record.trailing, "");
  }
}

TEST(DirectorySearch, AnswerThatArrivedBeforeItsRequestIsUnexpected) {
  // Sent together with the bind answer, so it is already there when the
  // search goes out: it was not an answer to anything yet.
  std::vector<std::string> script = {
      "read", Send(Message(1, ExtendedResult(0))), "tls", "read",
      Send(Message(2, BindResult(0)) + Message(3, EntryOp("CN=early", {{"cn", {"early"}}}))),
      "read", Send(Message(3, EntryOp("CN=a", {{"cn", {"a"}}})) + Message(3, DoneResult(0)))};
  ScriptedServer server(script);
  ProcessResult run = RunDriver(server.address(), {"find", "(cn=*)", "cn"});
  server.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  // The early answer is logged as unexpected and skipped rather than taken for the search with the
  // same ID, which then gets the later answer.
  EXPECT_EQ(LoggedTexts(run.err), Lines{"Received unexpected message 3, false"});
  // The skipped message is also dumped to standard output as an element tree, ahead of the
  // search's own value a.
  EXPECT_EQ(run.out,
            "connected\n"
            "SEQUENCE (2 elements)\n"
            "  INTEGER 3\n"
            "  [APPLICATION 4] (2 elements)\n"
            "    OCTET STRING \"CN=early\"\n"
            "    SEQUENCE (1 element)\n"
            "      SEQUENCE (2 elements)\n"
            "        OCTET STRING \"cn\"\n"
            "        SET (1 element)\n"
            "          OCTET STRING \"early\"\n"
            "value a\n");
}

TEST(DirectorySearch, SessionClosedByTheServer) {
  std::vector<std::string> script = SecureAndBind();
  script.push_back("close");
  ScriptedServer server(script);
  ProcessResult run = RunDriver(server.address(), {"find", "(cn=*)", "cn"});
  server.Finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "connected\n");
  // Whether the close was seen before the request went out is up to timing.
  Lines logged = LoggedTexts(run.err);
  ASSERT_EQ(logged.size(), 1u) << run.err;
  // The closed-connection text is matched whole, the read and send failures by their prefix only,
  // since only the prefix is fixed here.
  EXPECT_TRUE(logged[0] == "LDAP Result Code 200 \"Network Error\": ldap: connection closed" ||
              logged[0].rfind("unable to read LDAP response packet: ", 0) == 0 ||
              logged[0].rfind("unable to send request: ", 0) == 0)
      << logged[0];
}

}  // namespace
}  // namespace ldap_testing
