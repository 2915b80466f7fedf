// Framing alone, fed bytes by hand: whole messages however the input is cut,
// the end of input and foreign bytes where they come, and a message of
// indefinite length tried again only when its bytes have grown or the input
// pauses.
#include "ldapclient/message_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient {
namespace {

using test_bytes::Bytes;
using test_bytes::Hex;
using Input = MessageReader::Input;

// Hand-written messages: a definite and an indefinite length.
const std::string kDone = Bytes("30 0C 02 01 01 65 07 0A 01 00 04 00 04 00");
const std::string kDoneIndefinite = Bytes("30 80 02 01 01 65 80 0A 01 00 04 00 04 00 00 00 00 00");
const std::string kUnsolicited = Bytes("30 05 02 01 00 78 00");

// The hex of each whole message `reader` holds, then the failure met at the
// end of input (its kind and text).
std::vector<std::string> TakeAll(MessageReader& reader, Input input, std::string* failure) {
  std::vector<std::string> out;
  for (;;) {
    auto next = reader.Next(input);
    if (!next) {
      *failure = next.error().cause();
      return out;
    }
    if (!*next) return out;
    out.push_back(Hex(reader.messageBytes()));
  }
}

TEST(MessageReader, AnyCuttingOfTheInputGivesTheSameMessages) {
  for (const std::string& done : {kDone, kDoneIndefinite}) {
    const std::string bytes = kUnsolicited + done;
    const std::vector<std::string> expected = {Hex(kUnsolicited), Hex(done)};
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      MessageReader reader;
      std::string failure;
      ASSERT_TRUE(reader.Feed(bytes.substr(0, cut)));
      std::vector<std::string> got = TakeAll(reader, Input::kMayFollow, &failure);
      // The rest comes after a pause in the stream: a message of indefinite
      // length is then tried on what is here.
      ASSERT_TRUE(reader.Feed(bytes.substr(cut)));
      for (const std::string& message : TakeAll(reader, Input::kPaused, &failure)) got.push_back(message);
      EXPECT_EQ(got, expected) << "cut after " << cut;
      EXPECT_EQ(failure, "") << "cut after " << cut;
      auto end = reader.Next(Input::kEnded);
      ASSERT_FALSE(end) << "cut after " << cut;
      EXPECT_EQ(end.error().kind(), Error::Kind::kEndOfStream) << "cut after " << cut;
      EXPECT_EQ(end.error().cause(), "unexpected EOF") << "cut after " << cut;
    }
  }
}

TEST(MessageReader, EndInsideAMessageIsUnexpectedEofAndADecodeFaultIsNamed) {
  for (const std::string& done : {kDone, kDoneIndefinite}) {
    for (size_t cut = 0; cut < done.size(); ++cut) {
      MessageReader reader;
      ASSERT_TRUE(reader.Feed(done.substr(0, cut)));
      auto next = reader.Next(Input::kEnded);
      ASSERT_FALSE(next) << cut;
      EXPECT_EQ(next.error().kind(), Error::Kind::kEndOfStream) << cut;
      EXPECT_EQ(next.error().cause(), "unexpected EOF") << cut;
    }
  }
  // The first fault in stream order wins: a decode error inside what did
  // arrive comes before the early end.
  for (Input input : {Input::kMayFollow, Input::kEnded}) {
    MessageReader reader;
    ASSERT_TRUE(reader.Feed(Bytes("30 40 02 01 01 04 FF")));
    auto next = reader.Next(input);
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().kind(), Error::Kind::kMalformed);
    EXPECT_EQ(next.error().cause(), "invalid length byte 0xff");
  }
}

TEST(MessageReader, WhatFollowsAMessageStaysForTheNextLayer) {
  MessageReader reader;
  ASSERT_TRUE(reader.Feed(kDone.substr(0, 5)));
  auto next = reader.Next();
  ASSERT_TRUE(next);
  EXPECT_FALSE(*next) << "nothing whole yet";
  ASSERT_TRUE(reader.Feed(kDone.substr(5) + Bytes("17 03")));
  next = reader.Next();
  ASSERT_TRUE(next && *next);
  EXPECT_EQ(Hex(reader.messageBytes()), Hex(kDone));
  EXPECT_EQ(Hex(reader.Pending()), "17 03") << "what follows the message is kept for the next layer";
  reader.Clear();
  EXPECT_EQ(reader.Pending(), "");
  EXPECT_TRUE(reader.heardMessage());
}

// A message of indefinite length cannot say how long it is: after a failed
// try it is tried again once its bytes have doubled, or when the input
// pauses (the caller looks before waiting, as LookBeforeWaiting asks), so a
// huge one is not decoded over and over, and a whole one is not left
// waiting for bytes that will not come.
TEST(MessageReader, AnIndefiniteLengthIsTriedAgainWhenItsBytesGrowOrTheInputPauses) {
  MessageReader reader;
  ASSERT_TRUE(reader.Feed(kDoneIndefinite.substr(0, 4)));
  ASSERT_FALSE(*reader.Next());
  EXPECT_FALSE(reader.LookBeforeWaiting()) << "it was just tried on every byte here: only more can help";
  ASSERT_TRUE(reader.Feed(kDoneIndefinite.substr(4)));
  ASSERT_FALSE(*reader.Next()) << "not tried again for a few more bytes";
  EXPECT_TRUE(reader.LookBeforeWaiting());
  auto paused = reader.Next(Input::kPaused);
  ASSERT_TRUE(paused && *paused);
  EXPECT_EQ(Hex(reader.messageBytes()), Hex(kDoneIndefinite));

  // A definite length is waited for whole, pause or not.
  ASSERT_TRUE(reader.Feed(kDone.substr(0, 4)));
  ASSERT_FALSE(*reader.Next());
  ASSERT_TRUE(reader.Feed(kDone.substr(4, 4)));
  EXPECT_FALSE(reader.LookBeforeWaiting());
  EXPECT_FALSE(*reader.Next(Input::kPaused));
}

TEST(MessageReader, AForeignFirstByteIsToldOnlyWhenLdapIsExpected) {
  const std::string greeting = "SSH-2.0-OpenSSH\r\n";
  MessageReader told;
  told.ExpectLdapFirst();
  ASSERT_TRUE(told.Feed(greeting.substr(0, 4)));
  auto next = told.Next();
  ASSERT_FALSE(next);
  EXPECT_TRUE(next.error().IsNotLdap());
  ASSERT_TRUE(told.Feed(greeting.substr(4)));
  EXPECT_EQ(told.Pending(), greeting) << "what arrives after is there to be shown too";

  // Without the expectation, or once a message has come, the bytes are the
  // framing's business alone: "SS" reads as an element of 83 bytes that
  // never come.
  MessageReader plain;
  ASSERT_TRUE(plain.Feed(greeting));
  MessageReader later;
  later.ExpectLdapFirst();
  ASSERT_TRUE(later.Feed(kUnsolicited + greeting));
  ASSERT_TRUE(*later.Next());
  for (MessageReader* reader : {&plain, &later}) {
    ASSERT_FALSE(*reader->Next());
    next = reader->Next(Input::kEnded);
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().kind(), Error::Kind::kEndOfStream);
  }
}

}  // namespace
}  // namespace tessarow::ldapclient
