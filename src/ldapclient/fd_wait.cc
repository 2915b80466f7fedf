/*
 * Waits on the network in slices. NetworkWait tells the listener before the process blocks. Each
 * slice lasts no longer than the listener's tick interval or the time left. AwaitFd polls one
 * slice at a time and ticks after each full silent slice. It stops at readiness, the deadline, or
 * a failure of poll.
 */
#include "ldapclient/fd_wait.h"

#include <poll.h>

#include <cerrno>

namespace tessarow::ldapclient {

NetworkWait::NetworkWait(WaitListener* listener, std::optional<WaitClock::time_point> deadline)
    : listener_(listener), deadline_(deadline) {
  // With no listener nothing ticks and every_ stays 0.
  if (listener_ == nullptr) return;
  listener_->BeforeBlocking();
  every_ = listener_->TickEvery();
}

std::optional<std::chrono::milliseconds> NetworkWait::NextSlice() {
  // Asked again for each slice: a status line may come or go while a wait lasts.
  if (listener_ != nullptr) every_ = listener_->TickEvery();
  auto slice = every_;
  if (deadline_) {
    // Rounding up means 0.4 ms left still polls for 1 ms instead of timing out early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - WaitClock::now());
    if (left.count() <= 0) return std::nullopt;
    // Example: ticks every 250 ms with 100 ms left give a 100 ms slice; with no ticking the slice
    // is the whole remainder.
    if (slice.count() <= 0 || left < slice) slice = left;
  }
  return slice;
}

void NetworkWait::Passed(std::chrono::milliseconds slice) {
  // A slice cut short by the deadline does not tick. A positive every_ implies a listener.
  if (every_.count() > 0 && slice == every_) listener_->Tick();
}

FdWait AwaitFd(int fd, short events, WaitListener* listener, std::optional<WaitClock::time_point> deadline) {
  NetworkWait wait(listener, deadline);
  // No poll here: the caller's own blocking call waits.
  if (wait.unbounded()) return FdWait::kReady;
  for (;;) {
    std::optional<std::chrono::milliseconds> slice = wait.NextSlice();
    if (!slice) return FdWait::kTimedOut;
    pollfd waiting{fd, events, 0};
    int ready = poll(&waiting, 1, static_cast<int>(slice->count()));
    if (ready > 0) return FdWait::kReady;
    // An interrupted poll retries with a slice recomputed from the deadline.
    if (ready < 0 && errno != EINTR) return FdWait::kFailed;
    if (ready == 0) wait.Passed(*slice);
  }
}

}  // namespace tessarow::ldapclient
