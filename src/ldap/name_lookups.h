// LdapLookupName over a list of DNs, answered in list order, with up to a
// window of look-ups in flight on the session at once. Over a link with a
// round trip of 10 ms, one look-up at a time costs 10 ms per member; with
// the next ones already sent, the answers come back to back: 10,000
// members took 129 s one at a time, 19.1 s with a window of 8, 6.7 s with
// 32 and 4.6 s with 128 (bench/slow_link, 2 cores at a load of 5 to 7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ldap/directory.h"

namespace tessarow::ldap {

// The window of one look-up at a time, the wire exchange of LdapLookupName.
inline constexpr int kOneLookupAtATime = 1;

class NameLookups {
 public:
  // `attributes` and `session` must outlive the object. A window of 1 (or
  // less) makes each Next() exactly one LdapLookupName. A wider one sends
  // the same requests, with the same message IDs in the same order, only
  // sooner: up to `window` before the first answer is read.
  NameLookups(std::span<const std::string> attributes, Session& session, int window);

  // Appends DNs to look up; the texts must outlive the object. Until all
  // the DNs added so far have been read, the caller sends nothing else on
  // the session: look-ups may already be on their way.
  void Add(std::span<const std::string_view> dns);

  bool wide() const { return window_ > 1; }

  // The result of LdapLookupName for the next DN added, or the failure it
  // would have given; after a failure the object is not to be used again.
  std::expected<std::vector<std::string>, DirectoryError> Next();

 private:
  // Starts look-ups until `window_` are in flight or the list is done. A
  // look-up that cannot be started stops the sending; its failure is given
  // when its turn comes.
  void SendAhead();

  std::vector<std::string_view> dns_;
  std::span<const std::string> attributes_;
  Session& session_;
  size_t window_;
  size_t next_ = 0;                           // the DN whose result Next() gives
  size_t started_ = 0;                        // look-ups sent
  std::deque<int64_t> ids_;                   // message IDs of the look-ups sent and not yet read
  std::optional<DirectoryError> notStarted_;  // why look-up `started_` was not sent
  std::optional<ldapclient::Session::Burst> burst_;  // look-ups go out together, just before a wait
};

}  // namespace tessarow::ldap
