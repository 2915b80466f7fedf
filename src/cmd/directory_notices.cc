/*
 * Connects the directory layer's callbacks to the terminal. WrittenNotices turns session notices
 * into log lines, printed lines and status-line updates. StatusLineProgress forwards member-lookup
 * progress to the status line. Both are function-local statics, so every session in the process
 * shares one instance. Each status-line callback looks up StatusLine::Active() at the moment it is
 * called, so it does nothing when no status line has been started.
 */
#include "cmd/directory_notices.h"

#include <string>

#include "base/exit.h"
#include "base/output.h"
#include "ldap/nested_groups.h"
#include "ldap/session_directory.h"
#include "report/text_renderer.h"
#include "terminal/status_line.h"

namespace tessarow::cmd {
namespace {

class WrittenNotices final : public ldap::Notices {
 public:
  // The closing flag is written as "true" or "false"; the message goes through LogLine and the
  // listing lines through PrintLine.
  void UnansweredMessage(int64_t messageId, bool closing, const ldap::MessageListing& listing) override {
    base::LogLine("Received unexpected message " + std::to_string(messageId) + ", " + (closing ? "true" : "false"));
    listing.ForEachLine([](std::string_view line) { base::PrintLine(line); });
  }

  void Fault(std::string_view description) override { base::LogLine(description); }

  void EmptyInput() override { base::PrintLine("Empty input"); }

  // Report lines are held back only while nothing waits; see base/output.h.
  void BeforeBlocking() override {
    // Flushing before the wait lets held report lines appear before the session blocks.
    base::FlushOutput();
    if (terminal::StatusLine* line = terminal::StatusLine::Active()) line->WaitBegins();
  }

  // Without a status line, waits are not sliced and report no progress.
  std::chrono::milliseconds TickEvery() const override {
    // A zero interval tells the session not to slice its waits into ticks.
    return terminal::StatusLine::Active() != nullptr ? terminal::StatusLine::kTickEvery : std::chrono::milliseconds(0);
  }

  void Tick() override {
    if (terminal::StatusLine* line = terminal::StatusLine::Active()) line->Tick();
  }

  void Progress(Stage stage, std::string_view subject) override {
    // Session stages carry no count, so done and total are both 0.
    if (terminal::StatusLine* line = terminal::StatusLine::Active()) line->Progress(SessionStage(stage), subject, 0, 0);
  }

  void NestingTooDeep(std::string_view group) override {
    base::WriteErr("Nested groups deeper than " + std::to_string(ldap::kNestingLimit) + " levels: " +
                   std::string(group) + " is not expanded\n");
  }

 private:
  // The switch covers all three stages; the final return is reached only for a value outside them.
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

// The status line names the role group as the text report heads it.
class StatusLineProgress : public report::Progress {
 public:
  void MembersLookedUp(const report::RoleGroup& group, std::string_view prefix, size_t done, size_t total) override {
    terminal::StatusLine* line = terminal::StatusLine::Active();
    if (line == nullptr) return;
    // Worded once per group, not once per member.
    if (group.groupDn != dn_ || prefix != prefix_) {
      dn_ = group.groupDn;
      prefix_ = prefix;
      heading_ = report::RoleHeading(group, prefix);
    }
    line->Progress(terminal::StatusLine::Stage::kMembers, heading_, done, total);
  }

 private:
  std::string dn_;  // of the group `heading_` names
  std::string prefix_;
  std::string heading_;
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

ldap::Directory& OpenDirectory(const ldap::Login& login) {
  auto directory = ldap::Connect(login, TerminalNotices());
  // A failure to connect or bind never returns: Fatal ends the process with the error's text.
  if (!directory) base::Fatal(directory.error().Text());
  return **directory;
}

void ExitOnFailure(const std::expected<void, ldap::DirectoryError>& report) {
  if (!report) base::Fatal(report.error().Text());
}

}  // namespace tessarow::cmd
