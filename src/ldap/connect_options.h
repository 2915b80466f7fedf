// Where and as whom Connect opens a session (ldap/session_directory.h), and
// how.
#pragma once

#include <chrono>
#include <string_view>

namespace tessarow::ldap {

struct ConnectOptions {
  // How long each wait for the server may last (the TLS handshake, each
  // response); zero: as long as it takes. The connection itself always has
  // 60 seconds.
  std::chrono::seconds waitLimit{0};
};

// Where and as whom a session logs in.
struct Login {
  std::string_view server;
  std::string_view user;
  std::string_view password;
  ConnectOptions options{};
};

// What a wait is for when a membership or account report looks one entry up
// (a person by address, a member by DN), as a timed-out wait names it; the
// report's other searches are "search".
inline constexpr std::string_view kLookUpStep = "look-up";

}  // namespace tessarow::ldap
