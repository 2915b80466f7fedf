// Holding signals back while a step must not be cut in two by a handler.
#pragma once

#include <signal.h>

namespace tessarow::base {

// Blocks `signals` for its lifetime, then puts the previous mask back; a
// signal that arrived meanwhile is delivered then.
class SignalsBlocked {
 public:
  explicit SignalsBlocked(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &previous_); }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Every signal, for a step no handler may see half done.
inline sigset_t AllSignals() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

}  // namespace tessarow::base
