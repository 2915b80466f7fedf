// The one place where the process waits on the network: a wait begins by
// telling the WaitListener (BeforeBlocking), lasts in the slices it asks
// for, ticking it after each, and ends at a deadline.
#pragma once

#include <chrono>
#include <optional>

#include "ldapclient/wait_listener.h"

namespace tessarow::ldapclient {

using WaitClock = std::chrono::steady_clock;

// One wait, from its beginning: the constructor tells `listener` (if any)
// that the process is about to block.
class NetworkWait {
 public:
  NetworkWait(WaitListener* listener, std::optional<WaitClock::time_point> deadline);
  NetworkWait(const NetworkWait&) = delete;
  NetworkWait& operator=(const NetworkWait&) = delete;

  // Neither sliced nor limited: the caller's own blocking call does the
  // waiting, in one call.
  bool unbounded() const { return every_.count() <= 0 && !deadline_; }
  // How long the next slice may last; nullopt once the deadline has passed.
  // Not for an unbounded wait.
  std::optional<std::chrono::milliseconds> NextSlice();
  // A slice of `slice` passed in silence: a full tick slice ticks the
  // listener.
  void Passed(std::chrono::milliseconds slice);

 private:
  WaitListener* listener_;
  std::optional<WaitClock::time_point> deadline_;
  std::chrono::milliseconds every_{0};
};

enum class FdWait {
  kReady,     // `fd` is ready for `events`, or has an error for the next call to report
  kTimedOut,  // the deadline passed first
  kFailed,    // poll itself failed; errno says why
};

// Waits until `fd` is ready for `events` (poll's), as a NetworkWait. An
// unbounded wait returns kReady at once, so the caller's own blocking call
// does the waiting.
FdWait AwaitFd(int fd, short events, WaitListener* listener, std::optional<WaitClock::time_point> deadline);

}  // namespace tessarow::ldapclient
