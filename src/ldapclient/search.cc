#include "ldapclient/search.h"

#include <vector>

#include "ldapclient/entry.h"
#include "ldapclient/filter.h"
#include "ldapclient/messages.h"

namespace tessarow::ldapclient {

namespace {

// Builds and sends the request for the page after `cookie`; its message ID.
std::expected<int64_t, Error> SendPage(Session& session, std::string_view base, std::string_view compiledFilter,
                                       std::span<const std::string> attributes, std::string_view cookie) {
  int64_t id = session.TakeMessageId();
  std::string& request = session.requestBuffer();
  request.clear();
  AppendSearchRequest(request, id, SearchPage{base, compiledFilter, attributes, kPageSize, cookie});
  if (auto sent = session.Send(id, request); !sent) return std::unexpected(std::move(sent.error()));
  return id;
}

// Receives the responses to the page request `id`, entries to `onEntry`,
// until its SearchResultDone; true when the server's cookie asks for another
// page (then it is in `*cookie`).
std::expected<bool, Error> ReceivePage(Session& session, int64_t id, const EntryCallback& onEntry,
                                       std::string* cookie) {
  for (;;) {
    auto response = session.Receive(id);
    if (!response) return std::unexpected(std::move(response.error()));
    const ber::Element& message = *response;
    std::optional<ber::Element> op = ber::Child(message, 1);
    if (!op || op->tagClass != ber::TagClass::kApplication) continue;
    if (op->tag == kSearchResultEntry) {
      auto entry = ReadEntry(*op, session.entryBuffers());
      if (!entry) return std::unexpected(std::move(entry.error()));
      onEntry(*entry);
    } else if (op->tag == kSearchResultDone) {
      auto result = ExtractResult(message);
      if (!result) return std::unexpected(Error::Network(Error::Kind::kMalformed, "Invalid packet format"));
      if (result->code != 0) return std::unexpected(Error::Directory(result->code, std::string(result->diagnostic)));
      bool more = false;
      if (std::optional<ber::Element> controls = ber::Child(message, 2)) {
        auto next = FindPagedCookie(*controls);
        if (!next) return std::unexpected(std::move(next.error()));
        if (*next && !(*next)->empty()) {
          cookie->assign(**next);
          more = true;
        }
      }
      session.Finish(id);
      return more;
    }
    // References and any other operation contribute nothing.
  }
}

}  // namespace

std::expected<void, Error> PagedSearch(Session& session, std::string_view base, const SearchFilter& filter,
                                       std::span<const std::string> attributes, const EntryCallback& onEntry) {
  auto id = StartPagedSearch(session, base, filter, attributes);
  if (!id) return std::unexpected(std::move(id.error()));
  return FinishPagedSearch(session, *id, base, filter, attributes, onEntry);
}

std::expected<int64_t, Error> StartPagedSearch(Session& session, std::string_view base, const SearchFilter& filter,
                                               std::span<const std::string> attributes) {
  std::string& compiledFilter = session.filterBuffer();
  compiledFilter.clear();
  if (auto compiled = filter.AppendBer(compiledFilter); !compiled) return std::unexpected(std::move(compiled.error()));
  return SendPage(session, base, compiledFilter, attributes, {});
}

std::expected<void, Error> FinishPagedSearch(Session& session, int64_t firstId, std::string_view base,
                                             const SearchFilter& filter, std::span<const std::string> attributes,
                                             const EntryCallback& onEntry) {
  // Another search may be started between two pages of this one, so what
  // this search keeps for its next page is its own; the filter is compiled
  // again only for a search of more than one page.
  std::string compiledFilter;
  std::string cookie;
  for (int64_t id = firstId;;) {
    auto more = ReceivePage(session, id, onEntry, &cookie);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    if (compiledFilter.empty()) {
      if (auto compiled = filter.AppendBer(compiledFilter); !compiled) {
        return std::unexpected(std::move(compiled.error()));
      }
    }
    auto next = SendPage(session, base, compiledFilter, attributes, cookie);
    if (!next) return std::unexpected(std::move(next.error()));
    id = *next;
  }
}

}  // namespace tessarow::ldapclient
