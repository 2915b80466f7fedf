/*
 * Add only queues a search, SendAhead sends queued searches up to the window, and Next reads the
 * answer of the front search.
 */
#include "ldap/search_window.h"

#include "base/build_config.h"

namespace tessarow::ldap {

SearchWindow::SearchWindow(ldapclient::Session& session, int window)
    : session_(session), window_(window > 1 ? static_cast<size_t>(window) : 1) {
  // Only a window above 1 holds a burst; one at a time, nothing is sent ahead to gather.
  if (window_ > 1) burst_.emplace(session);
}

void SearchWindow::Add(const ldapclient::SearchFilter& filter, std::span<const std::string> attributes) {
  queued_.push_back(Queued{filter, attributes});
}

void SearchWindow::SendAhead() {
  // A stored send failure stops all further sending, and sent_ never passes the window.
  while (!notSent_ && sent_ < queued_.size() && sent_ < window_) {
    Queued& search = queued_[sent_];
    auto id = ldapclient::StartPagedSearch(session_, base::kSearchBase, search.filter, search.attributes);
    if (!id) {
      notSent_ = std::move(id.error());
      return;
    }
    search.messageId = *id;
    ++sent_;
  }
}

std::expected<void, DirectoryError> SearchWindow::Next(const ldapclient::EntryCallback& onEntry) {
  SendAhead();
  // With a search queued, nothing on its way means the front search itself failed to send, so
  // notSent_ is set.
  if (sent_ == 0) return std::unexpected(DirectoryError::FromClient(*notSent_));
  // Copied, because pop_front destroys the element; the front was one of those sent, hence the
  // decrement.
  const Queued search = queued_.front();
  queued_.pop_front();
  --sent_;
  auto searched = ldapclient::FinishPagedSearch(session_, search.messageId, base::kSearchBase, search.filter,
                                                search.attributes, onEntry);
  if (!searched) return std::unexpected(DirectoryError::FromClient(searched.error()));
  return {};
}

}  // namespace tessarow::ldap
