#include "cmd/directory_notices.h"

#include <string>

#include "base/exit.h"
#include "base/output.h"
#include "ldap/nested_groups.h"
#include "ldapclient/ber_listing.h"
#include "terminal/status_line.h"

namespace tessarow::cmd {
namespace {

class WrittenNotices final : public ldap::Notices {
 public:
  void UnexpectedMessage(int64_t messageId, bool closing, const ldapclient::ber::Element& message) override {
    base::LogLine("Received unexpected message " + std::to_string(messageId) + ", " + (closing ? "true" : "false"));
    ldapclient::ber::ListElements(message, [](std::string_view line) { base::PrintLine(line); });
  }

  void Fault(std::string_view description) override { base::LogLine(description); }

  void EmptyInput() override { base::PrintLine("Empty input"); }

  // Report lines are held back only while nothing waits; see base/output.h.
  void BeforeBlocking() override {
    base::FlushOutput();
    if (terminal::StatusLine* line = terminal::StatusLine::Active()) line->WaitBegins();
  }

  // Without a status line, waits are not sliced and report no progress.
  std::chrono::milliseconds TickEvery() const override {
    return terminal::StatusLine::Active() != nullptr ? terminal::StatusLine::kTickEvery : std::chrono::milliseconds(0);
  }

  void Tick() override {
    if (terminal::StatusLine* line = terminal::StatusLine::Active()) line->Tick();
  }

  void Progress(Stage stage, std::string_view subject) override {
    if (terminal::StatusLine* line = terminal::StatusLine::Active()) line->Progress(SessionStage(stage), subject, 0, 0);
  }

  void NestingTooDeep(std::string_view group) override {
    base::WriteErr("Nested groups deeper than " + std::to_string(ldap::kNestingLimit) + " levels: " +
                   std::string(group) + " is not expanded\n");
  }

 private:
  static terminal::StatusLine::Stage SessionStage(Stage stage) {
    switch (stage) {
      case Stage::kConnecting:
        return terminal::StatusLine::Stage::kConnecting;
      case Stage::kLoggingIn:
        return terminal::StatusLine::Stage::kLoggingIn;
      case Stage::kSearching:
        return terminal::StatusLine::Stage::kSearching;
    }
    return terminal::StatusLine::Stage::kSearching;
  }
};

class StatusLineProgress : public report::Progress {
 public:
  void MembersLookedUp(std::string_view role, size_t done, size_t total) override {
    if (terminal::StatusLine* line = terminal::StatusLine::Active()) line->Progress(terminal::StatusLine::Stage::kMembers, role, done, total);
  }
};

}  // namespace

ldap::Notices& TerminalNotices() {
  static WrittenNotices notices;
  return notices;
}

report::Progress& TerminalProgress() {
  static StatusLineProgress progress;
  return progress;
}

void ExitOnFailure(const std::expected<void, ldap::DirectoryError>& report) {
  if (!report) base::Fatal(report.error().Text());
}

}  // namespace tessarow::cmd
