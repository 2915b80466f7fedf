// Routing alone: each message to the request it names, kept for another in
// flight, or reported as answering none.
#include "ldapclient/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient {
namespace {

using test_bytes::Bytes;
using Lines = std::vector<std::string>;
using Route = Dispatcher::Route;

struct RecordingReporter final : Dispatcher::Reporter {
  void UnexpectedMessage(int64_t messageId, bool closing, const ber::Element&) override {
    notices.push_back("unexpected " + std::to_string(messageId) + (closing ? " closing" : ""));
  }
  void Fault(std::string_view description) override { notices.push_back("fault " + std::string(description)); }
  Lines notices;
};

// A message with `id` as its message ID (an empty ExtendedResponse).
std::string MessageFor(int id) { return Bytes("30 05 02 01") + static_cast<char>(id) + Bytes("78 00"); }

Route DispatchBytes(Dispatcher& dispatcher, const std::string& bytes, std::optional<int64_t> waitingFor) {
  ber::Element message;
  EXPECT_TRUE(ber::DecodeElement(bytes, message));
  return dispatcher.Dispatch(message, bytes, waitingFor);
}

TEST(Dispatcher, EachMessageGoesWhereItsIdSays) {
  struct Case {
    std::string bytes;
    std::optional<int64_t> waitingFor;
    Route route;
    Lines notices;
  };
  const Case cases[] = {
      {MessageFor(1), 1, Route::kWaitedFor, {}},
      {MessageFor(2), 1, Route::kKept, {}},
      {MessageFor(2), std::nullopt, Route::kKept, {}},
      {MessageFor(0), 1, Route::kReported, {"unexpected 0"}},
      {MessageFor(3), 1, Route::kReported, {"unexpected 3"}},
      {Bytes("30 00"), 1, Route::kSkipped, {}},
      {Bytes("30 03 04 01 01"),
       1,
       Route::kBroken,
       {"fault ldap: received a message whose first element is not an integer message ID; closing"}},
  };
  for (const Case& c : cases) {
    RecordingReporter reporter;
    Dispatcher dispatcher(reporter);
    dispatcher.Sent(1);
    dispatcher.Sent(2);
    EXPECT_EQ(DispatchBytes(dispatcher, c.bytes, c.waitingFor), c.route) << test_bytes::Hex(c.bytes);
    EXPECT_EQ(reporter.notices, c.notices) << test_bytes::Hex(c.bytes);
  }
}

TEST(Dispatcher, KeptMessagesComeOutInArrivalOrderAndFinishReportsTheRest) {
  RecordingReporter reporter;
  Dispatcher dispatcher(reporter);
  dispatcher.Sent(1);
  dispatcher.Sent(2);
  const std::string first = MessageFor(2), second = Bytes("30 08 02 01 02 78 03 0A 01 00");
  EXPECT_EQ(DispatchBytes(dispatcher, first, 1), Route::kKept);
  EXPECT_EQ(DispatchBytes(dispatcher, second, 1), Route::kKept);
  EXPECT_EQ(dispatcher.TakeKept(1), nullptr);
  const ber::Element* kept = dispatcher.TakeKept(2);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->contents.size(), 5u) << "the first to arrive comes first";

  dispatcher.Close();
  dispatcher.Finish(2);
  EXPECT_EQ(reporter.notices, Lines{"unexpected 2 closing"}) << "what was kept arrived whole and is told";
  EXPECT_EQ(dispatcher.TakeKept(2), nullptr);
  EXPECT_EQ(DispatchBytes(dispatcher, MessageFor(1), std::nullopt), Route::kReported)
      << "after the close nothing is in flight";
}

// A kept message is handed out as it was decoded when it came, not decoded
// again: the element given to Dispatch comes back (here one no decoder would
// make of these bytes), viewing a copy of its bytes.
TEST(Dispatcher, AKeptMessageIsKeptAsDecoded) {
  RecordingReporter reporter;
  Dispatcher dispatcher(reporter);
  dispatcher.Sent(2);
  std::string bytes = Bytes("30 08 02 01 02 78 03 0A 01 00");
  ber::Element message;
  ASSERT_TRUE(ber::DecodeElement(bytes, message));
  message.tagClass = ber::TagClass::kPrivate;
  message.tag = 7;
  const std::string contents(message.contents);
  ASSERT_EQ(dispatcher.Dispatch(message, bytes, 1), Route::kKept);
  bytes.assign(bytes.size(), '\0');  // the reader reuses its buffer
  const ber::Element* kept = dispatcher.TakeKept(2);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->tagClass, ber::TagClass::kPrivate);
  EXPECT_EQ(kept->tag, 7u);
  EXPECT_EQ(test_bytes::Hex(kept->contents), test_bytes::Hex(contents));
}

}  // namespace
}  // namespace tessarow::ldapclient
