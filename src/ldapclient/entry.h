// A search result entry as it arrived, viewing the received bytes, and the
// buffers its views are built in, reused from one entry to the next.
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

// What each entry's views are built in, kept by the session so that the
// entries of one search, and the searches after it, reuse the same memory.
// Measured by callgrind against the benchmark directory of bench/run:
// `accounts -a` 90.8 million instructions, 97.8 million with buffers made
// afresh for each entry (+7.7 %); `members -a 999999999999 -e` (thousands of
// look-ups of one entry each) 352.5 million against 364.6 million (+3.4 %).
struct EntryBuffers {
  std::vector<std::string_view> values;
  std::vector<AttributeView> attributes;
  std::vector<size_t> valuesEnd;  // per attribute: where its values end in `values`
};

// Reads the SearchResultEntry `op`: objectName, then a sequence of
// attributes, each a type and a set of values, taken byte for byte. The views
// are built in `buffers`.
std::expected<EntryView, Error> ReadEntry(const ber::Element& op, EntryBuffers& buffers);

}  // namespace tessarow::ldapclient
