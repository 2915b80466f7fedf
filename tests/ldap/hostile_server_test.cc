// `tessarow accounts -a` against servers that send what no directory would:
// impossible lengths and tags, pathological nesting and sizes, floods of
// unsolicited messages, broken TLS. Every case must end in its exact text,
// never a crash, and with peak memory bounded by the bytes the server sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ldap/hostile_process.h"
#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

using hostile_testing::ChildResult;
using hostile_testing::StampedTexts;
using hostile_testing::TessarowChild;
using Lines = std::vector<std::string>;

const std::string kPassword = "s3cret";

// An identifier and a definite length, in the long form from 128 octets on.
std::string Head(uint8_t identifier, uint64_t length) {
  std::string out(1, static_cast<char>(identifier));
  if (length < 0x80) return out + static_cast<char>(length);
  std::string octets;
  for (; length != 0; length >>= 8) octets.insert(octets.begin(), static_cast<char>(length & 0xFF));
  return out + static_cast<char>(0x80 | octets.size()) + octets;
}

std::string HexStep(const std::string& word, const std::string& bytes) {
  return word + " " + test_bytes::Hex(bytes);
}

// A step that sends `bytes` `count` times over.
std::string Repeat(uint64_t count, const std::string& bytes) {
  return HexStep("repeat " + std::to_string(count), bytes);
}

// How many octets a script sends.
uint64_t BytesSent(const std::vector<std::string>& script) {
  uint64_t total = 0;
  for (const std::string& step : script) {
    auto hexLength = [](std::string_view hex) {
      uint64_t digits = 0;
      for (char c : hex) digits += c != ' ';
      return digits / 2;
    };
    if (step.rfind("send ", 0) == 0) total += hexLength(std::string_view(step).substr(5));
    if (step.rfind("repeat ", 0) == 0) {
      size_t space = step.find(' ', 7);
      total += std::stoull(step.substr(7, space - 7)) * hexLength(std::string_view(step).substr(space + 1));
    }
  }
  return total;
}

// The opening, then the group search of `accounts -a` answered by `answer`.
std::vector<std::string> AnswerSearch(const std::vector<std::string>& answer) {
  std::vector<std::string> script = SecureAndBind();
  script.push_back("read");
  script.insert(script.end(), answer.begin(), answer.end());
  return script;
}

ChildResult RunAccounts(const std::string& address, const TlsFiles& trust) {
  TempDir cwd;
  TessarowChild child({"accounts", "-a"},
                      {{"LDAPUSER", "jane@keldor.example"},
                       {"LDAPPASS", kPassword},
                       {"LDAPSERV", address},
                       {"SSL_CERT_FILE", trust.ca},
                       {"SSL_CERT_DIR", trust.emptyDir}},
                      cwd.path());
  return child.Wait();
}

// A text given as a head, a unit repeated `count` times and a tail, so that
// the expectation of a huge output is never built.
struct Pattern {
  std::string head;
  std::string unit;
  size_t count = 0;
  std::string tail;
};

Pattern Exactly(std::string text) { return Pattern{std::move(text), "", 0, ""}; }

// Checks `actual` against `pattern`; on a difference, reports the place and
// a little of the text there.
void ExpectMatches(std::string_view actual, const Pattern& pattern, const char* what) {
  size_t size = pattern.head.size() + pattern.unit.size() * pattern.count + pattern.tail.size();
  size_t at = 0;
  auto take = [&](std::string_view part) {
    if (actual.substr(at, part.size()) != part) return false;
    at += part.size();
    return true;
  };
  bool same = actual.size() == size && take(pattern.head);
  for (size_t i = 0; same && i < pattern.count; ++i) same = take(pattern.unit);
  same = same && take(pattern.tail);
  if (same) return;
  size_t from = at < 40 ? 0 : at - 40;
  ADD_FAILURE() << what << " (" << actual.size() << " octets, expected " << size << ") differs after octet " << at
                << ": \"" << actual.substr(from, 160) << "\"";
}

// Standard error's lines with their time stamps taken off.
std::string Unstamped(std::string_view err) {
  std::string texts;
  for (const std::string& text : StampedTexts(err)) texts += text + "\n";
  return texts;
}

const std::string kNoGroups = "\nAll AWS SSO accounts. \nNo groups found.\n\n";
const std::string kEof = "unable to read LDAP response packet: unexpected EOF";
const std::string kTlsFailed = "LDAP Result Code 200 \"Network Error\": TLS handshake failed (";

struct HostileCase {
  std::string name;
  std::vector<std::string> script;
  int status = 0;
  Pattern out;
  Pattern logged;  // standard error, each line without its time stamp
  const TlsFiles* serverTls = nullptr;  // nullptr: LocalCa()
  std::string serverCert;               // empty: serverTls's own
  bool flat = false;                    // peak memory that of a run with an empty answer
  bool bindRefused = false;             // the session must fail before any bind
};

// A case with the server's usual certificate, checked against the bound.
HostileCase Row(std::string name, std::vector<std::string> script, int status, Pattern out, Pattern logged) {
  HostileCase row;
  row.name = std::move(name);
  row.script = std::move(script);
  row.status = status;
  row.out = std::move(out);
  row.logged = std::move(logged);
  return row;
}

// Standard error of a run that ends on `text`.
Pattern Fatal(const std::string& text) { return Exactly(text + "\n"); }

std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases;
  const std::string done = Message(3, DoneResult(0));
  const std::string bodyOpened = "\n";  // what `accounts` prints before it connects

  cases.push_back(Row("a declared length of 2^31-1, ten octets, then the end",
                      AnswerSearch({Send(test_bytes::Bytes("30 84 7F FF FF FF 02 01 03 64 84 7F FF FF F0 04")), "close"}),
                      1, Exactly(bodyOpened), Fatal(kEof)));
  cases.push_back(Row("eight length octets FF",
                      AnswerSearch({Send(test_bytes::Bytes("30 88 FF FF FF FF FF FF FF FF 02 01 03"))}), 1,
                      Exactly(bodyOpened), Fatal("unable to read LDAP response packet: length cannot be less than -1")));
  cases.push_back(Row("a tag number of ten octets",
                      AnswerSearch({Send(test_bytes::Bytes("30 0F 02 01 03 7F 81 81 81 81 81 81 81 81 81 01 00"))}), 1,
                      Exactly(bodyOpened), Fatal("unable to read LDAP response packet: high-tag-number tag overflow")));
  cases.push_back(Row("a million nested constructed elements",
                      AnswerSearch({Repeat(1000000, test_bytes::Bytes("30 80")),
                                    Repeat(1000000, test_bytes::Bytes("00 00")), Send(done)}),
                      1, Exactly(bodyOpened),
                      Fatal("unable to read LDAP response packet: element nesting deeper than 64 levels")));

  // The message ID of the search, then a million NULLs: no operation the
  // search knows, so it is passed over and the answer that follows counts.
  const uint64_t million = 1000000;
  cases.push_back(Row("a SEQUENCE of a million empty elements",
                      AnswerSearch({Send(Head(0x30, 3 + 2 * million) + test_bytes::Bytes("02 01 03")),
                                    Repeat(million, test_bytes::Bytes("05 00")), Send(done)}),
                      0, Exactly(kNoGroups), Exactly("")));
  cases.push_back(Row("the same in a SEQUENCE of indefinite length",
                      AnswerSearch({Send(test_bytes::Bytes("30 80 02 01 03")),
                                    Repeat(million, test_bytes::Bytes("05 00")),
                                    Send(test_bytes::Bytes("00 00") + done)}),
                      0, Exactly(kNoGroups), Exactly("")));

  // One group whose cn is "AWS SSO " and 100 MB: the report prints it.
  const std::string chunk = "0123456789abcdef";
  const uint64_t chunks = 100 * 1000 * 1000 / chunk.size();
  const uint64_t big = chunks * chunk.size();
  const std::string dn = Octets("CN=Big,OU=Groups,DC=keldor,DC=example");
  const std::string value = Head(0x04, 8 + big) + "AWS SSO ";
  const std::string values = Head(0x31, value.size() + big) + value;
  const std::string attribute = Head(0x30, 4 + values.size() + big) + Octets("cn") + values;
  const std::string list = Head(0x30, attribute.size() + big) + attribute;
  const std::string entry = Head(0x64, dn.size() + list.size() + big) + dn + list;
  const std::string message = Head(0x30, 3 + entry.size() + big) + test_bytes::Bytes("02 01 03") + entry;
  cases.push_back(Row("a 100 MB attribute value", AnswerSearch({Send(message), Repeat(chunks, chunk), Send(done)}), 0,
                      Pattern{"\nAll AWS SSO accounts. \nAccount, Role: ", chunk, chunks, "\n\n"}, Exactly("")));

  // Message ID 0 with an empty ExtendedResponse, before the real answer.
  const size_t notices = 100000;
  cases.push_back(Row("100,000 unsolicited messages before the answer",
                      AnswerSearch({Repeat(notices, test_bytes::Bytes("30 05 02 01 00 78 00")), Send(done)}), 0,
                      Pattern{bodyOpened, "SEQUENCE (2 elements)\n  INTEGER 0\n  [APPLICATION 24] (0 elements)\n",
                              notices, kNoGroups.substr(1)},
                      Pattern{"", "Received unexpected message 0, false\n", notices, ""}));
  cases.back().flat = true;

  const std::string group = Message(3, EntryOp("CN=AWS SSO 1 A,OU=Groups,DC=keldor,DC=example",
                                                {{"cn", {"AWS SSO 1 A"}}, {"member", {"CN=X,DC=keldor,DC=example"}}}));
  cases.push_back(Row("the TLS stream ends inside a message, without close_notify",
                      AnswerSearch({Send(group.substr(0, 10)), "close"}), 1, Exactly(bodyOpened), Fatal(kEof)));
  cases.push_back(Row("entries, then the end without a SearchResultDone", AnswerSearch({Send(group), "close"}), 1,
                      Exactly(bodyOpened), Fatal(kEof)));

  cases.push_back(Row("garbage in place of the TLS handshake",
                      {"read", Send(Message(1, ExtendedResult(0)) + "hello, this is no TLS\r\n")}, 1,
                      Exactly(bodyOpened), Fatal(kTlsFailed + "wrong version number)")));
  cases.back().bindRefused = true;
  const std::vector<std::string> handshake = {"read", Send(Message(1, ExtendedResult(0))), "tls"};
  cases.push_back(Row("a certificate for another host", handshake, 1, Exactly(bodyOpened),
                      Fatal(kTlsFailed + "certificate verify failed: hostname mismatch)")));
  cases.back().serverTls = &OtherHostCa();
  cases.back().bindRefused = true;
  cases.push_back(Row("an expired certificate", handshake, 1, Exactly(bodyOpened),
                      Fatal(kTlsFailed + "certificate verify failed: certificate has expired)")));
  cases.back().serverCert = LocalCa().expiredCert;
  cases.back().bindRefused = true;
  return cases;
}

TEST(HostileServer, EachCaseEndsInItsTextWithMemoryBoundedByTheBytesSent) {
  // The peak of a run whose search finds nothing: what every run costs.
  ScriptedServer quiet(AnswerSearch({Send(Message(3, DoneResult(0)))}));
  ChildResult empty = RunAccounts(quiet.address(), LocalCa());
  quiet.Finish();
  ASSERT_EQ(empty.status, 0) << empty.err;
  ASSERT_EQ(empty.out, kNoGroups);
  ASSERT_EQ(empty.err, "");

  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TlsFiles serverTls = c.serverTls != nullptr ? *c.serverTls : LocalCa();
    if (!c.serverCert.empty()) serverTls.serverCert = c.serverCert;
    ScriptedServer server(c.script, serverTls);
    ChildResult run = RunAccounts("localhost:" + server.port(), serverTls);
    Record record = server.Finish();

    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status);
    ExpectMatches(run.out, c.out, "standard output");
    ExpectMatches(Unstamped(run.err), c.logged, "standard error");
    if (c.bindRefused) {
      EXPECT_EQ(record.requests, Lines{HexOf(kStartTlsRequest)});
      // The record holds octets in lower-case hex, as "send" steps do.
      EXPECT_EQ(record.raw.find(Send(kPassword).substr(5)), std::string::npos) << record.raw;
    }

    if (hostile_testing::kSanitized) continue;  // the sanitizer's own memory hides the program's
    const long kib = 1024;
    long bound = empty.maxRssKb + static_cast<long>(BytesSent(c.script) * 21 / 10 / kib) + 2 * kib;
    if (c.flat) bound = empty.maxRssKb + kib;
    EXPECT_LE(run.maxRssKb, bound) << "peak memory in KiB; a run with an empty answer took " << empty.maxRssKb;
  }
}

}  // namespace
}  // namespace ldap_testing
