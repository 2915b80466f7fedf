#include "terminal/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "base/output.h"
#include "base/utf8.h"
#include "cli/printable.h"

namespace tessarow::terminal {
namespace {

using namespace std::chrono_literals;

// A report that ends within this long shows no line at all.
constexpr auto kQuietStart = 1s;
// At most ten rewrites a second.
constexpr auto kRedrawEvery = 100ms;
// A wait shows as "waiting for the server" once it has lasted this long.
constexpr auto kLongWait = 1s;

constexpr std::string_view kErase = "\r\x1b[K";

bool Wanted() {
  const char* setting = std::getenv("TESSAROW_PROGRESS");
  if (setting != nullptr && std::string_view(setting) == "0") return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return false;
  // Standard error first: a run without a terminal learns it in one call.
  return isatty(STDERR_FILENO) == 1 && isatty(STDOUT_FILENO) == 0;
}

// 3120 as "3,120".
std::string Grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// Room on the terminal's line, leaving the last column free so the cursor
// never wraps and the erase takes the whole line.
size_t Columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return 79;
  return size.ws_col - 1U;
}

// Whether the terminal is ours to write on: a report sent to the background
// keeps quiet there (and is not stopped for writing, under `stty tostop`).
bool InForeground() { return tcgetpgrp(STDERR_FILENO) == getpgrp(); }

void EraseActive() {
  if (StatusLine* line = StatusLine::Active()) line->Erase();
}

}  // namespace

StatusLine* StatusLine::active_ = nullptr;

std::unique_ptr<StatusLine> StatusLine::Start() {
  if (active_ != nullptr || !Wanted()) return nullptr;
  return std::unique_ptr<StatusLine>(new StatusLine());
}

StatusLine::StatusLine() : start_(Clock::now()) {
  active_ = this;
  base::SetBeforeErrorOutput(EraseActive);
}

StatusLine::~StatusLine() {
  Erase();
  base::SetBeforeErrorOutput(nullptr);
  active_ = nullptr;
}

std::string StatusLine::Text(Stage stage, std::string_view subject, size_t done, size_t total,
                             std::optional<std::chrono::seconds> waited) {
  std::string seconds = waited ? std::to_string(waited->count()) + " s" : std::string();
  switch (stage) {
    case Stage::kConnecting:
      return "connecting to " + std::string(subject) + "…" + (waited ? " (" + seconds + ")" : "");
    case Stage::kLoggingIn:
      if (waited) break;
      return "logging in to " + std::string(subject) + "…";
    case Stage::kSearching:
      if (waited) break;
      return "searching the directory…";
    case Stage::kMembers:
      if (waited) break;
      return std::string(subject) + ": " + Grouped(done) + " of " + Grouped(total) + " members";
  }
  return "waiting for the server (" + seconds + ")";
}

std::string StatusLine::Fit(std::string_view text, size_t columns) {
  std::string out;
  size_t used = 0;
  while (!text.empty() && used < columns) {
    base::Rune rune = base::DecodeRune(text);
    if (rune.valid && cli::IsPrintable(rune.value)) {
      out.append(text.substr(0, rune.width));
    } else {
      out.push_back('?');
    }
    text.remove_prefix(rune.width);
    ++used;
  }
  return out;
}

void StatusLine::Progress(Stage stage, std::string_view subject, size_t done, size_t total) {
  stage_ = stage;
  if (subject != subject_) subject_.assign(subject);
  done_ = done;
  total_ = total;
  waitingSince_.reset();
  Draw(Clock::now());
}

void StatusLine::WaitBegins() {
  auto now = Clock::now();
  waitingSince_ = now;
  Draw(now);
}

void StatusLine::Tick() { Draw(Clock::now()); }

void StatusLine::Draw(Clock::time_point now) {
  if (now - start_ < kQuietStart) return;
  if (lastDraw_ && now - *lastDraw_ < kRedrawEvery) return;
  std::optional<std::chrono::seconds> waited;
  if (waitingSince_ && now - *waitingSince_ >= kLongWait) {
    waited = std::chrono::duration_cast<std::chrono::seconds>(now - *waitingSince_);
  }
  lastDraw_ = now;
  if (!InForeground()) {
    // A line drawn before the report was sent to the background is no
    // longer where an erase would find it: the shell has moved on.
    Forget();
    return;
  }
  std::string text = Fit(Text(stage_, subject_, done_, total_, waited), Columns());
  if (text == shown_) return;
  // Marked before the write: a signal in between erases a line that may
  // not be there, which does no harm.
  RememberStatusLine(true);
  std::string out = "\r" + text + "\x1b[K";
  base::WriteAll(STDERR_FILENO, out);
  shown_ = std::move(text);
}

void StatusLine::Erase() {
  if (shown_.empty()) return;
  if (InForeground()) base::WriteAll(STDERR_FILENO, kErase);
  Forget();
}

void StatusLine::Forget() {
  RememberStatusLine(false);
  shown_.clear();
}

}  // namespace tessarow::terminal
