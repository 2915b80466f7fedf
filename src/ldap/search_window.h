// Searches in flight on one session: queued in order, up to a window of them
// sent before the first answer is read, their answers taken in the order
// they were queued. With a window of 1 each search is sent when its answer
// is asked for, as one at a time; a wider window sends the same requests,
// with the same message IDs in the same order, only sooner. Over a link with
// a round trip of 10 ms, one look-up at a time costs 10 ms per member; with
// the next ones already sent, the answers come back to back: 10,000 members
// took 129 s one at a time, 19.1 s with a window of 8, 6.7 s with 32 and
// 4.6 s with 128 (bench/slow_link, 2 cores at a load of 5 to 7). The
// membership report's look-ups and the levels of the nested walk both go
// through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "ldap/directory_error.h"
#include "ldapclient/filter.h"
#include "ldapclient/search.h"
#include "ldapclient/session.h"

namespace tessarow::ldap {

class SearchWindow {
 public:
  // `session` must outlive the object; a window below 1 is 1.
  SearchWindow(ldapclient::Session& session, int window);

  // Queues a paged search under the search base. What the filter views and
  // the attributes must live until its answer has been read.
  void Add(const ldapclient::SearchFilter& filter, std::span<const std::string> attributes);

  // Whether every search queued has been answered.
  bool done() const { return queued_.empty(); }

  // Sends queued searches until `window` are on their way, then reads the
  // whole answer of the first one not yet read (there must be one: not
  // done()), each entry to `onEntry`. A
  // search that could not be sent stops the sending; its failure is given
  // when its turn comes, after the answers of those sent before it. After a
  // failure the object is not to be used again.
  std::expected<void, DirectoryError> Next(const ldapclient::EntryCallback& onEntry);

 private:
  // Sends the queued searches not sent yet, up to the window: the one place
  // where requests go out ahead of their answers.
  void SendAhead();

  struct Queued {
    ldapclient::SearchFilter filter;
    std::span<const std::string> attributes;
    int64_t messageId = 0;  // once sent
  };

  ldapclient::Session& session_;
  size_t window_;
  std::deque<Queued> queued_;  // not yet read, in order; the first `sent_` are on their way
  size_t sent_ = 0;
  std::optional<ldapclient::Error> notSent_;  // why queued_[sent_] could not be sent
  // With a window, what is sent ahead goes out together just before a wait,
  // for as long as the window lives (ldapclient::Session::Burst has the
  // figure); scoped to one SendAhead, the steady state would still be one
  // write per search.
  std::optional<ldapclient::Session::Burst> burst_;
};

}  // namespace tessarow::ldap
