// What a caller hears of the process's waits on the network: the moment
// before each one, to let out what it holds back so that nothing it has
// formed waits on the server, and a tick now and then while one lasts, to
// show that a long wait is still going on. Every wait (a name lookup, a
// connect, a socket read that waits, a socket write) goes through
// fd_wait.h, which tells the listener. A tick only cuts a wait into slices:
// the waits keep their bytes and their time limits.
#pragma once

#include <chrono>

namespace tessarow::ldapclient {

class WaitListener {
 public:
  virtual ~WaitListener() = default;
  // The process is about to wait on the network.
  virtual void BeforeBlocking() = 0;
  // How long a slice of a wait may last before Tick runs; zero: the wait is
  // not sliced and blocks in one call.
  virtual std::chrono::milliseconds TickEvery() const { return std::chrono::milliseconds(0); }
  // The wait has lasted another slice and goes on.
  virtual void Tick() {}
};

}  // namespace tessarow::ldapclient
