#include "ldapclient/fd_wait.h"

#include <poll.h>

#include <cerrno>

namespace tessarow::ldapclient {

FdWait AwaitFd(int fd, short events, WaitTicker* ticker,
               std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    auto every = ticker != nullptr ? ticker->TickEvery() : std::chrono::milliseconds(0);
    if (every.count() <= 0 && !deadline) return FdWait::kReady;
    auto slice = every;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return FdWait::kTimedOut;
      if (slice.count() <= 0 || left < slice) slice = left;
    }
    pollfd waiting{fd, events, 0};
    int ready = poll(&waiting, 1, static_cast<int>(slice.count()));
    if (ready > 0) return FdWait::kReady;
    if (ready < 0 && errno != EINTR) return FdWait::kFailed;
    if (ready == 0 && every.count() > 0 && slice == every) ticker->Tick();
  }
}

}  // namespace tessarow::ldapclient
