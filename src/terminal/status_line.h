// A sign of life on the terminal while a report runs with its output going to
// a file or a pipe: one line on standard error that says what the report is
// doing ("connecting to gc.keldor.example:3268…", "ReadOnly: 3,120 of 5,000
// members", "waiting for the server (12 s)"). It appears once the report has
// run for a second, is rewritten at most ten times a second, and is erased
// before anything else goes to standard error and when the process ends,
// also by a fatal error or a signal.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/interrupt_cleanup.h"

namespace tessarow::terminal {

class StatusLine {
 public:
  using Clock = std::chrono::steady_clock;
  // The stages of a session, then each member looked up.
  enum class Stage { kConnecting, kLoggingIn, kSearching, kMembers };

  // A line for the life of the returned object, or null when none is
  // wanted: standard error is not a terminal, standard output is one, TERM
  // is empty or "dumb", or TESSAROW_PROGRESS is "0". One at a time.
  static std::unique_ptr<StatusLine> Start();

  // The line alive now, or null.
  static StatusLine* Active() { return active_; }

  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // Where the report stands; the server answered if it was waited for.
  void Progress(Stage stage, std::string_view subject, size_t done, size_t total);
  // A wait on the network begins.
  void WaitBegins();
  // A wait goes on: the moment to bring the line up to date.
  void Tick();
  // How often a wait should tick while the line is alive.
  static constexpr std::chrono::milliseconds kTickEvery{100};

  // Takes the line off the terminal; the next update brings it back.
  void Erase();

  // The text for a state, as shown (before it is cut to the terminal's
  // width): `waited` is how long the current wait has lasted, if one does.
  static std::string Text(Stage stage, std::string_view subject, size_t done, size_t total,
                          std::optional<std::chrono::seconds> waited);

  // `text` as the terminal may show it, at most `columns` characters: what
  // the server or the settings hold may carry control characters or broken
  // UTF-8, which become "?". Every character counts as one column.
  static std::string Fit(std::string_view text, size_t columns);

 private:
  StatusLine();
  void Draw(Clock::time_point now);
  void Forget();

  static StatusLine* active_;

  InterruptCleanup cleanup_;  // erases the line when a signal ends the process
  Clock::time_point start_;
  Stage stage_ = Stage::kConnecting;
  std::string subject_;
  size_t done_ = 0;
  size_t total_ = 0;
  std::optional<Clock::time_point> waitingSince_;
  std::optional<Clock::time_point> lastDraw_;
  std::string shown_;  // the text on the terminal now; empty: none
};

}  // namespace tessarow::terminal
