#include "ldapclient/search.h"

#include <vector>

#include "ldapclient/entry.h"
#include "ldapclient/filter.h"
#include "ldapclient/messages.h"

namespace tessarow::ldapclient {

std::expected<void, Error> PagedSearch(Session& session, std::string_view base, std::string_view filter,
                                       std::span<const std::string> attributes, const EntryCallback& onEntry) {
  SearchBuffers& buffers = session.searchBuffers();
  std::string& compiledFilter = buffers.filter;
  compiledFilter.clear();
  if (auto compiled = CompileFilter(filter, compiledFilter); !compiled) return compiled;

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
      if (!response) return std::unexpected(response.error());
      const ber::Tree& tree = **response;
      const ber::Element* op = tree.Child(tree[0], 1);
      if (op == nullptr || op->tagClass != ber::TagClass::kApplication) continue;
      if (op->tag == kSearchResultEntry) {
        auto entry = ReadEntry(tree, *op, buffers);
        if (!entry) return std::unexpected(entry.error());
        onEntry(*entry);
      } else if (op->tag == kSearchResultDone) {
        auto result = ExtractResult(tree);
        if (!result) return std::unexpected(DirectoryError(kNetworkError, "Invalid packet format"));
        if (result->code != 0) return std::unexpected(DirectoryError(result->code, std::string(result->diagnostic)));
        const ber::Element* controls = tree.Child(tree[0], 2);
        if (controls != nullptr) {
          std::string error;
          auto next = FindPagedCookie(tree, *controls, &error);
          if (!error.empty()) return std::unexpected(DirectoryError(kNetworkError, error));
          if (next && !next->empty()) {
            cookie.assign(*next);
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
