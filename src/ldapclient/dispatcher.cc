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
  keptOut_ = std::move(*kept);
  kept_.erase(kept);
  return &keptOut_->message;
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
    Kept& kept = kept_.emplace_back(Kept{*id, std::vector<char>(bytes.begin(), bytes.end()), message});
    // The message views `bytes`: the same view, moved onto the copy.
    size_t offset = static_cast<size_t>(message.contents.data() - bytes.data());
    kept.message.contents = std::string_view(kept.bytes.data() + offset, message.contents.size());
    return Route::kKept;
  }
  reporter_.UnexpectedMessage(*id, closed_, message);
  return Route::kReported;
}

}  // namespace tessarow::ldapclient
