// The session's framing and receiving in process, over a scripted byte
// stream: the same messages however the stream cuts them, the end of input
// and every other fault at any place, notices at the moment they come. The
// scripted-server and slapd tests prove the real stream; these reach the
// cases a real server will not produce on demand.
#include "ldapclient/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ldapclient/ber_listing.h"
#include "ldapclient/scripted_stream.h"
#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient {
namespace {

using test_bytes::Bytes;
using Lines = std::vector<std::string>;

// Every notice as a line: "unexpected ID CLOSING" followed by the listing,
// or "fault DESCRIPTION".
struct RecordingReporter final : Session::Reporter {
  void UnexpectedMessage(int64_t messageId, bool closing, const ber::Element& message) override {
    notices.push_back("unexpected " + std::to_string(messageId) + (closing ? " true" : " false"));
    for (const std::string& line : ber::ListElements(message)) notices.push_back(line);
  }
  void Fault(std::string_view description) override { notices.push_back("fault " + std::string(description)); }
  void BeforeBlocking() override { events->push_back("before blocking"); }
  Lines notices;
  Lines* events = nullptr;
};

struct Fixture {
  explicit Fixture(std::deque<Step> steps) {
    script.steps = std::move(steps);
    reporter.events = &script.events;
    session = std::make_unique<Session>(std::make_unique<ScriptedStream>(script), "ldap.keldor.example", reporter,
                                        ScriptedTls(script));
  }
  // Sends a request of arbitrary bytes under the next message ID.
  int64_t Request() {
    int64_t id = session->TakeMessageId();
    auto sent = session->Send(id, "request " + std::to_string(id));
    EXPECT_TRUE(sent) << sent.error().Text();
    return id;
  }
  Script script;
  RecordingReporter reporter;
  std::unique_ptr<Session> session;
};

// Hand-written answers to request 1.
const std::string kEntry = Bytes("30 1A 02 01 01 64 15 04 04 'CN=a' 30 0D 30 0B 04 02 'cn' 31 05 04 03 'abc'");
const std::string kUnsolicited = Bytes("30 05 02 01 00 78 00");
const std::string kDoneIndefinite = Bytes("30 80 02 01 01 65 80 0A 01 00 04 00 04 00 00 00 00 00");
const std::string kDone = Bytes("30 0C 02 01 01 65 07 0A 01 00 04 00 04 00");
const Lines kUnsolicitedNotice = {"unexpected 0 false", "SEQUENCE (2 elements)", "  INTEGER 0",
                                  "  [APPLICATION 24] (0 elements)"};

// The three messages for request 1 in the order they arrive, and the
// unsolicited one between them reported, from any cutting of the stream.
void ExpectTheAnswers(Fixture& f, const std::string& label) {
  auto entry = f.session->Receive(1);
  ASSERT_TRUE(entry) << label << ": " << entry.error().Text();
  EXPECT_EQ(test_bytes::Hex(std::string(entry->contents)), test_bytes::Hex(kEntry.substr(2))) << label;
  auto done = f.session->Receive(1);
  ASSERT_TRUE(done) << label << ": " << done.error().Text();
  EXPECT_EQ(ber::Child(*done, 1)->tag, 5u) << label;
  EXPECT_EQ(f.reporter.notices, kUnsolicitedNotice) << label;
  f.session->Finish(1);
  EXPECT_TRUE(f.script.steps.empty()) << label << ": every byte was taken";
}

TEST(SessionFraming, AnyCuttingOfTheStreamGivesTheSameMessages) {
  for (const std::string& done : {kDone, kDoneIndefinite}) {
    const std::string stream = kEntry + kUnsolicited + done;
    {
      std::deque<Step> steps;
      for (char byte : stream) steps.push_back(Data(std::string(1, byte)));
      Fixture f(steps);
      f.Request();
      ExpectTheAnswers(f, "one byte at a time");
    }
    for (size_t cut = 1; cut < stream.size(); ++cut) {
      Fixture f({Data(stream.substr(0, cut)), Data(stream.substr(cut))});
      f.Request();
      ExpectTheAnswers(f, "cut after " + std::to_string(cut) + " bytes");
    }
    {
      Fixture f({Data(stream)});
      f.Request();
      size_t readsBefore = f.script.reads;
      ExpectTheAnswers(f, "all in one read");
      EXPECT_EQ(f.script.reads - readsBefore, 1u) << "many messages in one read are decoded from that read";
    }
  }
}

TEST(SessionFraming, EndOfInputAnywhereInAMessageIsUnexpectedEof) {
  for (const std::string& done : {kDone, kDoneIndefinite}) {
    for (size_t cut = 1; cut <= done.size(); ++cut) {
      // Right after a whole message the end is no fault of that message, even
      // when it comes before the reader has looked at the message's last part.
      Fixture f({Data(done.substr(0, cut)), Data(done.substr(cut)), End()});
      if (cut == done.size()) f.script.steps.erase(f.script.steps.begin() + 1);
      f.Request();
      auto response = f.session->Receive(1);
      ASSERT_TRUE(response) << cut << ": " << response.error().Text();
      EXPECT_EQ(f.session->Receive(1).error().Text(), "unable to read LDAP response packet: unexpected EOF");
    }
    for (size_t cut = 0; cut < done.size(); ++cut) {
      Fixture f({Data(done.substr(0, cut)), End()});
      if (cut == 0) f.script.steps.pop_front();
      f.Request();
      auto response = f.session->Receive(1);
      ASSERT_FALSE(response) << cut;
      EXPECT_EQ(response.error().Text(), "unable to read LDAP response packet: unexpected EOF") << cut;
      EXPECT_TRUE(f.session->closed());
      EXPECT_TRUE(f.script.closed);
      // The waiting caller keeps its error; a new request is refused.
      EXPECT_EQ(f.session->Receive(1).error().Text(), "unable to read LDAP response packet: unexpected EOF");
      auto refused = f.session->Send(f.session->TakeMessageId(), "again");
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().Text(), "LDAP Result Code 200 \"Network Error\": ldap: connection closed");
      EXPECT_EQ(f.script.written.size(), 1u) << "nothing is written to a closed session";
    }
  }
}

TEST(SessionFraming, StreamFaultsCloseTheSessionWithTheirText) {
  struct Case {
    std::string name;
    std::deque<Step> steps;
    std::string error;
    Lines notices;
  };
  const Case cases[] = {
      {"undecodable BER", {Data(Bytes("30 FF"))}, "unable to read LDAP response packet: invalid length byte 0xff", {}},
      {"a decode error before the end arrives",
       {Data(Bytes("30 40 02 01 01 04 FF")), End()},
       "unable to read LDAP response packet: invalid length byte 0xff",
       {}},
      {"a failed read",
       {Data(kEntry.substr(0, 7)), Step{Step::kFail, "Connection reset by peer", 1}},
       "unable to read LDAP response packet: Connection reset by peer",
       {}},
      {"a message without an integer ID",
       {Data(Bytes("30 03 04 01 'A'"))},
       "LDAP Result Code 200 \"Network Error\": ldap: response channel closed",
       {"fault ldap: received a message whose first element is not an integer message ID; closing"}},
  };
  for (const Case& c : cases) {
    Fixture f(c.steps);
    f.Request();
    auto response = f.session->Receive(1);
    ASSERT_FALSE(response) << c.name;
    EXPECT_EQ(response.error().Text(), c.error) << c.name;
    EXPECT_EQ(f.reporter.notices, c.notices) << c.name;
    EXPECT_TRUE(f.session->closed()) << c.name;
  }
}

TEST(SessionFraming, EmptyMessagesAreSkippedAndOtherIdsReported) {
  // Before the request goes out, what has already arrived is reported; while
  // the answer is awaited, a message for another request is reported too.
  Fixture f({Data(kUnsolicited, 0), Data(Bytes("30 00") + Bytes("30 05 02 01 07 78 00") + kDone)});
  EXPECT_EQ(f.Request(), 1);
  EXPECT_EQ(f.reporter.notices, kUnsolicitedNotice) << "reported before the request was written";
  auto done = f.session->Receive(1);
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_EQ(f.reporter.notices.size(), kUnsolicitedNotice.size() + 4);
  EXPECT_EQ(f.reporter.notices[kUnsolicitedNotice.size()], "unexpected 7 false");
  f.session->Finish(1);
  EXPECT_EQ(f.Request(), 2) << "message IDs count on";
}

// Several requests in flight: each message goes to its own request whatever
// the order of arrival; one that comes for a request after the response that
// finished it, or for no request, is reported.
TEST(SessionFraming, RequestsInFlightEachGetTheirOwnMessages) {
  const std::string entry2 = Bytes("30 1A 02 01 02 64 15 04 04 'CN=b' 30 0D 30 0B 04 02 'cn' 31 05 04 03 'def'");
  const std::string done2 = Bytes("30 0C 02 01 02 65 07 0A 01 00 04 00 04 00");
  const std::string late2 = Bytes("30 05 02 01 02 78 00");
  Fixture f({Data(done2 + late2 + kUnsolicited + kEntry, 2), Data(kDone, 2)});
  EXPECT_EQ(f.Request(), 1);
  EXPECT_EQ(f.Request(), 2);
  auto entry1 = f.session->Receive(1);
  ASSERT_TRUE(entry1) << entry1.error().Text();
  EXPECT_EQ(test_bytes::Hex(std::string(entry1->contents)), test_bytes::Hex(kEntry.substr(2)));
  auto done1 = f.session->Receive(1);
  ASSERT_TRUE(done1) << done1.error().Text();
  EXPECT_EQ(ber::Child(*done1, 1)->tag, 5u);
  EXPECT_EQ(f.reporter.notices, kUnsolicitedNotice) << "request 2's messages are kept, not reported";
  f.session->Finish(1);

  auto done = f.session->Receive(2);
  ASSERT_TRUE(done) << done.error().Text();
  EXPECT_EQ(test_bytes::Hex(std::string(done->contents)), test_bytes::Hex(done2.substr(2)));
  f.session->Finish(2);
  Lines notices = kUnsolicitedNotice;
  notices.insert(notices.end(),
                 {"unexpected 2 false", "SEQUENCE (2 elements)", "  INTEGER 2", "  [APPLICATION 24] (0 elements)"});
  EXPECT_EQ(f.reporter.notices, notices);

  // A response that arrived whole before the stream ended is still handed out.
  Fixture g({Data(entry2, 2), End(2)});
  g.Request();
  g.Request();
  EXPECT_EQ(g.session->Receive(1).error().Text(), "unable to read LDAP response packet: unexpected EOF");
  auto entry = g.session->Receive(2);
  ASSERT_TRUE(entry) << entry.error().Text();
  EXPECT_EQ(test_bytes::Hex(std::string(entry->contents)), test_bytes::Hex(entry2.substr(2)));
  EXPECT_EQ(g.session->Receive(2).error().Text(), "unable to read LDAP response packet: unexpected EOF");
  EXPECT_EQ(g.reporter.notices, Lines{});
}

TEST(SessionFraming, AFailedWriteIsNoOutstandingRequest) {
  Fixture f({});
  f.script.writeFailure = "Broken pipe";
  auto sent = f.session->Send(f.session->TakeMessageId(), "request");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().Text(), "unable to send request: Broken pipe");
  EXPECT_FALSE(f.session->closed());
}

TEST(SessionFraming, StartTlsHandsTheBytesAfterItsResponseToTls) {
  // The ExtendedResponse to StartTLS and, in the same read, the first bytes
  // of the server's TLS handshake.
  const std::string tlsBytes = Bytes("16 03 03 00 7A 02");
  Fixture f({Data(Bytes("30 0C 02 01 01 78 07 0A 01 00 04 00 04 00") + tlsBytes)});
  auto secured = f.session->StartTls();
  ASSERT_TRUE(secured) << secured.error().Text();
  EXPECT_EQ(f.script.written, Lines{Bytes("30 1D 02 01 01 77 18 80 16 '1.3.6.1.4.1.1466.20037'")});
  EXPECT_EQ(f.script.tlsHost, "ldap.keldor.example");
  EXPECT_EQ(test_bytes::Hex(f.script.tlsReceived), test_bytes::Hex(tlsBytes));
}

// The caller writes out what it holds back when it hears BeforeBlocking, so
// the notice must come before every stream call that can wait (each write,
// each read that waits, the handshake), however the answers are cut; a look
// at what has arrived never waits and needs none.
TEST(SessionFraming, EveryWaitOnTheStreamIsAnnouncedFirst) {
  const std::string startTlsDone = Bytes("30 0C 02 01 01 78 07 0A 01 00 04 00 04 00");
  const std::string entry2 = Bytes("30 1A 02 01 02 64 15 04 04 'CN=a' 30 0D 30 0B 04 02 'cn' 31 05 04 03 'abc'");
  const std::string done2 = Bytes("30 0C 02 01 02 65 07 0A 01 00 04 00 04 00");
  Fixture f({Data(startTlsDone.substr(0, 5)), Step{Step::kPause, "", 1}, Data(startTlsDone.substr(5)),
             Data(entry2.substr(0, 9), 2), Data(entry2.substr(9) + done2.substr(0, 3), 2), Data(done2.substr(3), 2)});
  ASSERT_TRUE(f.session->StartTls());
  EXPECT_EQ(f.Request(), 2);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(f.session->Receive(2));
  f.session->Finish(2);
  ASSERT_TRUE(f.script.steps.empty());

  size_t waits = 0;
  for (size_t i = 0; i < f.script.events.size(); ++i) {
    const std::string& event = f.script.events[i];
    if (event != "write" && event != "wait" && event != "tls") continue;
    ++waits;
    ASSERT_GT(i, 0u) << event;
    EXPECT_EQ(f.script.events[i - 1], "before blocking") << "event " << i << ": " << event;
  }
  EXPECT_GE(waits, 7u) << "two writes, the handshake and at least four reads that wait";
  EXPECT_EQ(std::count(f.script.events.begin(), f.script.events.end(), "before blocking"), static_cast<long>(waits))
      << "no notice without a wait after it";
}

}  // namespace
}  // namespace tessarow::ldapclient
