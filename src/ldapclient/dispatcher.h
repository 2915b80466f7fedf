// Routing: each whole message to the request in flight that its message ID
// names. A message for the request being waited for is handed over, one for
// another request in flight is kept until that request asks, and one for no
// request in flight goes to the reporter and is dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "ldapclient/ber_decoder.h"

namespace tessarow::ldapclient {

class Dispatcher {
 public:
  // What the dispatcher meets that answers no request. Each call comes at
  // the moment it happens; the caller decides what a notice means.
  class Reporter {
   public:
    virtual ~Reporter() = default;
    // A whole message whose ID no request waits for; `closing` tells whether
    // the session is closed. `message` is valid during the call only.
    virtual void UnexpectedMessage(int64_t messageId, bool closing, const ber::Element& message) = 0;
    // A message the session cannot take apart; the session closes after it.
    virtual void Fault(std::string_view description) = 0;
  };

  // What became of one message.
  enum class Route {
    kWaitedFor,  // it answers the request being waited for
    kKept,       // kept for another request in flight
    kReported,   // answers no request in flight: given to the reporter
    kSkipped,    // has no elements at all
    kBroken,     // its first element is no message ID: reported as a fault
  };

  // The reporter must outlive the dispatcher.
  explicit Dispatcher(Reporter& reporter) : reporter_(reporter) {}

  // `messageId` was sent and awaits its responses.
  void Sent(int64_t messageId) { inFlight_.push_back(messageId); }
  // Ends the request: messages for it still kept, and any that come later,
  // are reported as answering no request.
  void Finish(int64_t messageId);
  // The connection is gone: no request is in flight any more, but what was
  // kept arrived whole and is still handed out.
  void Close();

  // Routes `message`, whose bytes are `bytes`, while the caller waits for
  // `waitingFor` (if anything). A message kept is kept as it was decoded:
  // its bytes are copied and its view moved onto the copy, not decoded
  // again when it is taken (with 32 look-ups in flight nearly every answer
  // is kept: 357.1 million instructions against 381.3 million, callgrind,
  // `members -a 999999999999 -e` against bench/run's directory).
  Route Dispatch(const ber::Element& message, std::string_view bytes, std::optional<int64_t> waitingFor);

  // The first message kept for `messageId`, if there is one; valid until
  // the next call.
  const ber::Element* TakeKept(int64_t messageId);

 private:
  bool InFlight(int64_t messageId) const;

  Reporter& reporter_;
  bool closed_ = false;
  std::vector<int64_t> inFlight_;  // sent and not finished, in the order sent
  // Whole messages for a request in flight that came while the caller
  // waited for another, in arrival order; and the one last handed out.
  // The bytes are a vector: a move keeps them where they are, so the
  // message's view stays valid.
  struct Kept {
    int64_t messageId;
    std::vector<char> bytes;
    ber::Element message;  // views `bytes`
  };
  std::deque<Kept> kept_;
  std::optional<Kept> keptOut_;
};

}  // namespace tessarow::ldapclient
