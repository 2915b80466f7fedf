#include "ldapclient/search.h"

#include <vector>

#include "ldapclient/entry.h"
#include "ldapclient/filter.h"
#include "ldapclient/messages.h"

namespace tessarow::ldapclient {

std::expected<void, Error> PagedSearch(Session& session, std::string_view base, const SearchFilter& filter,
                                       std::span<const std::string> attributes, const EntryCallback& onEntry) {
  SearchBuffers& buffers = session.searchBuffers();
  std::string& compiledFilter = buffers.filter;
  compiledFilter.clear();
  if (auto compiled = filter.AppendBer(compiledFilter); !compiled) return compiled;

  std::string& cookie = buffers.cookie;
  cookie.clear();
  for (;;) {
    int64_t id = session.TakeMessageId();
    std::string& request = session.requestBuffer();
    request.clear();
    AppendSearchRequest(request, id, SearchPage{base, compiledFilter, attributes, kPageSize, cookie});
    if (auto sent = session.Send(id, request); !sent) return sent;

    bool more = false;
    for (;;) {
      auto response = session.Receive(id);
      if (!response) return std::unexpected(std::move(response.error()));
      const ber::Element& message = *response;
      std::optional<ber::Element> op = ber::Child(message, 1);
      if (!op || op->tagClass != ber::TagClass::kApplication) continue;
      if (op->tag == kSearchResultEntry) {
        auto entry = ReadEntry(*op, buffers);
        if (!entry) return std::unexpected(std::move(entry.error()));
        onEntry(*entry);
      } else if (op->tag == kSearchResultDone) {
        auto result = ExtractResult(message);
        if (!result) return std::unexpected(Error::Network("Invalid packet format"));
        if (result->code != 0) return std::unexpected(Error::Directory(result->code, std::string(result->diagnostic)));
        if (std::optional<ber::Element> controls = ber::Child(message, 2)) {
          auto next = FindPagedCookie(*controls);
          if (!next) return std::unexpected(std::move(next.error()));
          if (*next && !(*next)->empty()) {
            cookie.assign(**next);
            more = true;
          }
        }
        break;
      }
      // References and any other operation contribute nothing.
    }
    session.Finish(id);
    if (!more) return {};
  }
}

}  // namespace tessarow::ldapclient
