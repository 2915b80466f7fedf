#include "ldapclient/search.h"

#include <vector>

#include "ldapclient/filter.h"
#include "ldapclient/messages.h"

namespace ldapclient {

namespace {

// Scratch space for the views of one entry, reused across entries.
struct EntryScratch {
  std::vector<std::string_view> values;
  std::vector<AttributeView> attributes;
  std::vector<std::pair<size_t, size_t>> ranges;  // first value and count, per attribute
};

// Reads a SearchResultEntry: objectName, then a sequence of attributes, each
// a type and a set of values. Types and values are taken byte for byte.
std::expected<EntryView, Error> ReadEntry(const ber::Tree& tree, const ber::Element& op, EntryScratch& scratch) {
  auto malformed = [] { return std::unexpected(DirectoryError(kNetworkError, "ldap: malformed search result entry")); };
  const ber::Element* dn = tree.First(op);
  const ber::Element* list = dn ? tree.Next(*dn) : nullptr;
  if (!op.constructed || dn == nullptr || dn->constructed || list == nullptr || !list->constructed) return malformed();

  scratch.values.clear();
  scratch.attributes.clear();
  scratch.ranges.clear();
  for (const ber::Element* attribute = tree.First(*list); attribute; attribute = tree.Next(*attribute)) {
    const ber::Element* type = tree.First(*attribute);
    const ber::Element* values = type ? tree.Next(*type) : nullptr;
    if (!attribute->constructed || type == nullptr || type->constructed || values == nullptr || !values->constructed) {
      return malformed();
    }
    size_t first = scratch.values.size();
    for (const ber::Element* value = tree.First(*values); value; value = tree.Next(*value)) {
      if (value->constructed) return malformed();
      scratch.values.push_back(value->contents);
    }
    scratch.attributes.push_back(AttributeView{type->contents, {}});
    scratch.ranges.emplace_back(first, scratch.values.size() - first);
  }
  // The value list no longer grows, so the spans can be made now.
  std::span<const std::string_view> all(scratch.values);
  for (size_t i = 0; i < scratch.attributes.size(); ++i) {
    scratch.attributes[i].values = all.subspan(scratch.ranges[i].first, scratch.ranges[i].second);
  }
  return EntryView{dn->contents, scratch.attributes};
}

}  // namespace

std::expected<void, Error> PagedSearch(Session& session, std::string_view base, std::string_view filter,
                                       std::span<const std::string> attributes, const EntryCallback& onEntry) {
  std::string compiledFilter;
  if (auto compiled = CompileFilter(filter, compiledFilter); !compiled) return compiled;

  std::string cookie;
  EntryScratch scratch;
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
        auto entry = ReadEntry(tree, *op, scratch);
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

}  // namespace ldapclient
