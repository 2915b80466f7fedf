#include "ldapclient/dispatcher.h"

#include <algorithm>

namespace tessarow::ldapclient {

void Dispatcher::Finish(int64_t messageId) {
  std::erase(inFlight_, messageId);
  // What came for it after the response that finished it answers nothing,
  // as it would have had it come after that response was read.
  while (const ber::Element* kept = TakeKept(messageId)) reporter_.UnexpectedMessage(messageId, closed_, *kept);
}

void Dispatcher::Close() {
  closed_ = true;
  inFlight_.clear();
}

bool Dispatcher::InFlight(int64_t messageId) const {
  return std::find(inFlight_.begin(), inFlight_.end(), messageId) != inFlight_.end();
}

const ber::Element* Dispatcher::TakeKept(int64_t messageId) {
  auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.messageId == messageId; });
  if (kept == kept_.end()) return nullptr;
  keptOut_ = std::move(kept->bytes);
  kept_.erase(kept);
  // It decoded once already, from these very bytes.
  (void)ber::DecodeElement(keptOut_, keptMessage_);
  return &keptMessage_;
}

Dispatcher::Route Dispatcher::Dispatch(const ber::Element& message, std::string_view bytes,
                                       std::optional<int64_t> waitingFor) {
  std::optional<ber::Element> first = ber::Child(message, 0);
  if (!first) return Route::kSkipped;
  std::optional<int64_t> id = ber::IntegerValue(*first);
  if (!id) {
    reporter_.Fault("ldap: received a message whose first element is not an integer message ID; closing");
    return Route::kBroken;
  }
  if (waitingFor && *id == *waitingFor) return Route::kWaitedFor;
  if (InFlight(*id)) {
    kept_.push_back(Kept{*id, std::string(bytes)});
    return Route::kKept;
  }
  reporter_.UnexpectedMessage(*id, closed_, message);
  return Route::kReported;
}

}  // namespace tessarow::ldapclient
