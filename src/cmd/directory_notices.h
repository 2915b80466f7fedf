// What the report commands do with the directory layer's notices and
// failures: each notice is written the moment it comes, on the stream and in
// the form the user sees, and a failed report ends the process.
#pragma once

#include <expected>

#include "ldap/directory.h"
#include "report/progress.h"
#include "terminal/status_line.h"

namespace tessarow::cmd {

// Where the notices of every directory session of the process go: an
// unexpected message as the time-stamped "Received unexpected message %d,
// %v" line on standard error and the listing of its elements on standard
// output; a fault as its time-stamped line; empty input as "Empty input" on
// standard output. Before a session waits on the network, the report lines
// held back are written. While a status line is alive (terminal/status_line.h),
// progress and long waits show on it. Lives until the process ends, as the
// sessions do.
ldap::Notices& TerminalNotices();

// Where the reports' progress goes: onto the status line while one is alive.
report::Progress& TerminalProgress();

// Ends the process through the fatal-error facility when `report` failed.
void ExitOnFailure(const std::expected<void, ldap::DirectoryError>& report);

}  // namespace tessarow::cmd
