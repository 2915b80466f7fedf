// Something to run now and then while the session waits on the network, so
// a caller can show that a long wait is still going on. The waits keep their
// bytes and their time limits: a ticker only cuts a wait into slices.
#pragma once

#include <chrono>

namespace tessarow::ldapclient {

class WaitTicker {
 public:
  virtual ~WaitTicker() = default;
  // How long a slice of a wait may last before Tick runs; zero: the wait is
  // not sliced and blocks in one call, as without a ticker.
  virtual std::chrono::milliseconds TickEvery() const { return std::chrono::milliseconds(0); }
  // The wait has lasted another slice and goes on.
  virtual void Tick() {}
};

}  // namespace tessarow::ldapclient
