// Framing alone, over a scripted stream: whole messages however the stream
// cuts them, the end of input and foreign bytes where they come, and a wait
// announced before every read that may block.
#include "ldapclient/message_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ldapclient/scripted_stream.h"
#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient {
namespace {

using test_bytes::Bytes;
using test_bytes::Hex;

struct CountingListener final : BlockingListener {
  void BeforeBlocking() override { ++waits; }
  int waits = 0;
};

// Hand-written messages: a definite and an indefinite length.
const std::string kDone = Bytes("30 0C 02 01 01 65 07 0A 01 00 04 00 04 00");
const std::string kDoneIndefinite = Bytes("30 80 02 01 01 65 80 0A 01 00 04 00 04 00 00 00 00 00");
const std::string kUnsolicited = Bytes("30 05 02 01 00 78 00");

struct Reading {
  explicit Reading(std::deque<Step> steps) : stream(script), reader(stream, listener) {
    script.steps = std::move(steps);
    script.written.push_back("request");  // every step is readable at once
  }
  // The hex of each message handed out, waiting, until the reader fails.
  std::vector<std::string> Messages(std::string* failure) {
    std::vector<std::string> out;
    for (;;) {
      auto next = reader.Next(true);
      if (!next) {
        *failure = next.error().error.cause;
        return out;
      }
      out.push_back(Hex(std::string(reader.messageBytes())));
    }
  }
  Script script;
  ScriptedStream stream;
  CountingListener listener;
  MessageReader reader;
};

TEST(MessageReader, AnyCuttingOfTheStreamGivesTheSameMessages) {
  for (const std::string& done : {kDone, kDoneIndefinite}) {
    const std::string bytes = kUnsolicited + done;
    const std::vector<std::string> expected = {Hex(kUnsolicited), Hex(done)};
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      Reading r({Data(bytes.substr(0, cut)), Data(bytes.substr(cut)), End()});
      if (cut == 0) r.script.steps.pop_front();
      if (cut == bytes.size()) r.script.steps.erase(r.script.steps.begin() + 1);
      std::string failure;
      EXPECT_EQ(r.Messages(&failure), expected) << "cut after " << cut;
      EXPECT_EQ(failure, "unexpected EOF") << "cut after " << cut;
    }
  }
}

TEST(MessageReader, EndInsideAMessageIsUnexpectedEofAndADecodeFaultIsNamed) {
  for (size_t cut = 1; cut < kDone.size(); ++cut) {
    Reading r({Data(kDone.substr(0, cut)), End()});
    std::string failure;
    EXPECT_TRUE(r.Messages(&failure).empty());
    EXPECT_EQ(failure, "unexpected EOF") << cut;
  }
  Reading r({Data(Bytes("30 FF"))});
  std::string failure;
  EXPECT_TRUE(r.Messages(&failure).empty());
  EXPECT_EQ(failure, "invalid length byte 0xff");
}

TEST(MessageReader, WithoutWaitingNothingWholeIsNoMessageYet) {
  Reading r({Data(kDone.substr(0, 5))});
  auto next = r.reader.Next(false);
  ASSERT_TRUE(next);
  EXPECT_FALSE(*next);
  EXPECT_EQ(r.listener.waits, 0) << "a look announces no wait";
  r.script.steps.push_back(Data(kDone.substr(5) + "\x17\x03"));
  next = r.reader.Next(true);
  ASSERT_TRUE(next && *next);
  EXPECT_EQ(Hex(std::string(r.reader.messageBytes())), Hex(kDone));
  EXPECT_EQ(Hex(std::string(r.reader.Pending())), "17 03") << "what follows the message is kept for the next layer";
  EXPECT_GE(r.listener.waits, 1);
}

TEST(MessageReader, AForeignFirstByteIsToldOnlyWhenLdapIsExpected) {
  const std::string greeting = "SSH-2.0-OpenSSH\r\n";
  Reading told({Data(greeting.substr(0, 4)), Data(greeting.substr(4))});
  told.reader.ExpectLdapFirst();
  auto next = told.reader.Next(true);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().kind, MessageReader::Failure::kForeign);
  EXPECT_EQ(told.reader.Pending(), greeting) << "the rest that has arrived is looked at too";

  Reading plain({Data(greeting), End()});
  next = plain.reader.Next(true);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().kind, MessageReader::Failure::kFraming);
}

}  // namespace
}  // namespace tessarow::ldapclient
