// The texts of the status line (terminal/status_line.h); how it reaches the
// terminal is tested through a pseudo-terminal in tests/members.
#include <gtest/gtest.h>

#include "terminal/status_line.h"

namespace tessarow::terminal {
namespace {

using Stage = StatusLine::Stage;
using std::chrono::seconds;

TEST(StatusLineText, EachStageWithAndWithoutALongWait) {
  struct Case {
    Stage stage;
    std::string subject;
    size_t done, total;
    std::optional<seconds> waited;
    std::string text;
  };
  const std::string server = "gc.keldor.example:3268";
  const Case cases[] = {
      {Stage::kConnecting, server, 0, 0, std::nullopt, "connecting to gc.keldor.example:3268…"},
      {Stage::kConnecting, server, 0, 0, seconds(12), "connecting to gc.keldor.example:3268… (12 s)"},
      {Stage::kLoggingIn, server, 0, 0, std::nullopt, "logging in to gc.keldor.example:3268…"},
      {Stage::kLoggingIn, server, 0, 0, seconds(3), "waiting for the server (3 s)"},
      {Stage::kSearching, "", 0, 0, std::nullopt, "searching the directory…"},
      {Stage::kSearching, "", 0, 0, seconds(1), "waiting for the server (1 s)"},
      {Stage::kMembers, "ReadOnly", 3120, 5000, std::nullopt, "ReadOnly: 3,120 of 5,000 members"},
      {Stage::kMembers, "Admin", 7, 999, std::nullopt, "Admin: 7 of 999 members"},
      {Stage::kMembers, "Big", 1000000, 1234567, std::nullopt, "Big: 1,000,000 of 1,234,567 members"},
      {Stage::kMembers, "ReadOnly", 3120, 5000, seconds(12), "waiting for the server (12 s)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusLine::Text(c.stage, c.subject, c.done, c.total, c.waited), c.text);
  }
}

// Role names come from the server: nothing in them may steer the terminal,
// and the line never wraps.
TEST(StatusLineText, FitReplacesWhatTheTerminalWouldObeyAndCutsByCharacters) {
  EXPECT_EQ(StatusLine::Fit("Ad\x1b]0;owned\x07min\r\n\x9b", 80), "Ad?]0;owned?min???");
  EXPECT_EQ(StatusLine::Fit("R\xc3\xb4le \xe2\x80\xa6 \xff", 80), "R\xc3\xb4le \xe2\x80\xa6 ?");
  EXPECT_EQ(StatusLine::Fit("R\xc3\xb4le: 1 of 2 members", 4), "R\xc3\xb4le");
  EXPECT_EQ(StatusLine::Fit("abc", 0), "");
}

}  // namespace
}  // namespace tessarow::terminal
