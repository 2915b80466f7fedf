// What the report commands do with the directory layer: the one session of
// each report opened, each notice written the moment it comes, on the stream
// and in the form the user sees, and a failed report ending the process.
#pragma once

#include <expected>

#include "ldap/connect_options.h"
#include "ldap/directory.h"
#include "report/progress.h"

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

// A directory session of its own for one report, its notices to
// TerminalNotices(); a failure to connect, secure or bind ends the process
// through the fatal-error facility.
ldap::Directory& OpenDirectory(const ldap::Login& login);

// Ends the process through the fatal-error facility when `report` failed.
void ExitOnFailure(const std::expected<void, ldap::DirectoryError>& report);

}  // namespace tessarow::cmd
