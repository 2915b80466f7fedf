// The frame every report shares: a directory session of its own, the
// message for an input that is missing, then the report's own worker.
#pragma once

#include <expected>
#include <string_view>

#include "ldap/directory.h"
#include "report/renderer.h"

namespace tessarow::report {

// Where and as whom a report logs in.
struct Login {
  std::string_view server;
  std::string_view user;
  std::string_view password;
  ldap::ConnectOptions options{};
};

// Opens the session (before any test of the inputs), writes
// `missingInputLine` instead of running `worker` when `inputMissing`, else
// runs `worker(session)`, which forms the rest of the report.
template <typename Worker>
std::expected<void, ldap::DirectoryError> RunReport(const Login& login, ldap::Notices& notices, bool inputMissing,
                                                    std::string_view missingInputLine, Renderer& out,
                                                    const Worker& worker) {
  auto session = ldap::Connect(login.server, login.user, login.password, notices, login.options);
  if (!session) return std::unexpected(std::move(session.error()));
  if (inputMissing) {
    out.Line(missingInputLine);
    return {};
  }
  return worker(**session);
}

}  // namespace tessarow::report
