// A search result entry as it arrived, viewing the received bytes, and the
// buffers a search reuses from one call to the next.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// One attribute of an entry, viewing the received bytes.
struct AttributeView {
  std::string_view name;
  std::span<const std::string_view> values;
};

// One entry as it arrived; valid only until the next response is read.
struct EntryView {
  std::string_view dn;
  std::span<const AttributeView> attributes;
};

// What a search builds for each request and each entry, kept by the session
// so that a search of one entry (a member look-up) allocates nothing.
struct SearchBuffers {
  std::string filter;  // compiled to BER
  std::string cookie;
  std::vector<std::string_view> values;
  std::vector<AttributeView> attributes;
  std::vector<size_t> valuesEnd;  // per attribute: where its values end in `values`
};

// Reads the SearchResultEntry `op`: objectName, then a sequence of
// attributes, each a type and a set of values, taken byte for byte. The views
// are built in `buffers`.
std::expected<EntryView, Error> ReadEntry(const ber::Element& op, SearchBuffers& buffers);

}  // namespace tessarow::ldapclient
