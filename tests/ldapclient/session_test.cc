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
  // The waits are told by the socket at the bottom of a real stack
  // (socket_stream_test.cc); a scripted stream has none.
  void BeforeBlocking() override {}
  Lines notices;
};

struct Fixture {
  explicit Fixture(std::deque<Step> steps) {
    script.steps = std::move(steps);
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
       {Data(kEntry.substr(0, 7)), Fail(ECONNRESET)},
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
  f.script.writeFailure = EPIPE;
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

// A response to request `id` (< 128): a SearchResultDone, success.
std::string DoneFor(int id) {
  return Bytes("30 0C 02 01") + static_cast<char>(id) + Bytes("65 07 0A 01 00 04 00 04 00");
}

// Requests sent during a burst go out in one write, in the order sent, when
// the burst ends; each gets its own answer.
TEST(SessionBurst, RequestsSentInABurstGoOutInOneWrite) {
  Fixture f({Data(DoneFor(1) + DoneFor(2) + DoneFor(3))});
  {
    Session::Burst burst(*f.session);
    for (int64_t id = 1; id <= 3; ++id) EXPECT_EQ(f.Request(), id);
    EXPECT_EQ(f.script.written, Lines{}) << "held back while the burst lives";
  }
  EXPECT_EQ(f.script.written, Lines{"request 1request 2request 3"});
  EXPECT_EQ(f.script.events, (Lines{"look", "write"})) << "what has arrived is looked at before the write";
  for (int64_t id = 1; id <= 3; ++id) {
    auto done = f.session->Receive(id);
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_EQ(test_bytes::Hex(std::string(done->contents)), test_bytes::Hex(DoneFor(static_cast<int>(id)).substr(2)));
    f.session->Finish(id);
  }
}

// Within a burst, a request waited for sends what is held back only once
// nothing more has arrived, just before the wait: answers already here are
// taken first, so look-ups sent while they are read go out together.
TEST(SessionBurst, HeldRequestsGoOutJustBeforeAWait) {
  Fixture f({Data(DoneFor(1) + DoneFor(2), 2), Data(DoneFor(3) + DoneFor(4), 3)});
  EXPECT_EQ(f.Request(), 1);
  EXPECT_EQ(f.Request(), 2);
  Session::Burst burst(*f.session);
  for (int64_t id = 1; id <= 4; ++id) {
    if (id <= 2) {
      EXPECT_EQ(f.Request(), id + 2);
    }
    auto done = f.session->Receive(id);
    ASSERT_TRUE(done) << id << ": " << done.error().Text();
    f.session->Finish(id);
    if (id == 2) {
      EXPECT_EQ(f.script.written, (Lines{"request 1", "request 2"})) << "no wait yet, nothing written";
    }
  }
  EXPECT_EQ(f.script.written, (Lines{"request 1", "request 2", "request 3request 4"}));
  EXPECT_EQ(f.script.events, (Lines{"look", "write", "look", "write", "look", "look", "write", "wait"}));
  EXPECT_EQ(f.reporter.notices, Lines{});
}

// A burst's write that fails is the failure of each request in it, at its
// own Receive, with the text of a failed Send; a request written before it
// still gets its answer, and the session stays open.
TEST(SessionBurst, AFailedWriteSurfacesAtEachRequestInIt) {
  Fixture f({Data(DoneFor(1))});
  EXPECT_EQ(f.Request(), 1);
  {
    Session::Burst burst(*f.session);
    f.Request();
    f.Request();
    f.script.writeFailure = EPIPE;
  }
  auto done = f.session->Receive(1);
  ASSERT_TRUE(done) << done.error().Text();
  f.session->Finish(1);
  for (int64_t id : {3, 2}) {
    auto unsent = f.session->Receive(id);
    ASSERT_FALSE(unsent) << id;
    EXPECT_EQ(unsent.error().Text(), "unable to send request: Broken pipe") << id;
    EXPECT_EQ(unsent.error().kind(), Error::Kind::kSystem) << id;
    f.session->Finish(id);
  }
  EXPECT_FALSE(f.session->closed());
  EXPECT_EQ(f.script.written, Lines{"request 1"});
}

}  // namespace
}  // namespace tessarow::ldapclient
