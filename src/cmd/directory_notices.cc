#include "cmd/directory_notices.h"

#include <string>

#include "base/exit.h"
#include "base/output.h"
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
    if (StatusLine* line = StatusLine::Active()) line->WaitBegins();
  }

  // Without a status line, waits are not sliced and report no progress.
  std::chrono::milliseconds TickEvery() const override {
    return StatusLine::Active() != nullptr ? StatusLine::kTickEvery : std::chrono::milliseconds(0);
  }

  void Tick() override {
    if (StatusLine* line = StatusLine::Active()) line->Tick();
  }

  void Progress(Stage stage, std::string_view subject, size_t done, size_t total) override {
    if (StatusLine* line = StatusLine::Active()) line->Progress(stage, subject, done, total);
  }
};

}  // namespace

ldap::Notices& TerminalNotices() {
  static WrittenNotices notices;
  return notices;
}

void ExitOnFailure(const std::expected<void, ldap::DirectoryError>& report) {
  if (!report) base::Fatal(report.error().Text());
}

}  // namespace tessarow::cmd
