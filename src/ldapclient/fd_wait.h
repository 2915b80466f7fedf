// The one wait on a socket: until it is ready, in the slices a WaitTicker
// asks for, up to a deadline.
#pragma once

#include <chrono>
#include <optional>

#include "ldapclient/wait_ticker.h"

namespace tessarow::ldapclient {

enum class FdWait {
  kReady,     // `fd` is ready for `events`, or has an error for the next call to report
  kTimedOut,  // the deadline passed first
  kFailed,    // poll itself failed; errno says why
};

// Waits until `fd` is ready for `events` (poll's), ticking `ticker` (if any)
// after every slice it asks for that passes in silence. Without a deadline
// and without slices there is nothing to wait for here: it returns kReady at
// once, so the caller's own blocking call does the waiting.
FdWait AwaitFd(int fd, short events, WaitTicker* ticker, std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace tessarow::ldapclient
