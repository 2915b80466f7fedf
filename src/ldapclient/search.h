// Paged subtree searches (RFC 2696): one request per page of 500 entries,
// each entry handed to the caller as soon as it is decoded.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ldapclient/entry.h"
#include "ldapclient/error.h"
#include "ldapclient/filter.h"
#include "ldapclient/session.h"

namespace tessarow::ldapclient {

using EntryCallback = std::function<void(const EntryView&)>;

inline constexpr int64_t kPageSize = 500;

// Searches the whole subtree under `base` for `filter` (RFC 4515 text, or a
// filter built straight to BER), asking for `attributes`, page after page
// until the server's cookie is empty or missing. Search references are
// skipped. On a failure the entries already handed to `onEntry` are to be
// dropped by the caller.
std::expected<void, Error> PagedSearch(Session& session, std::string_view base, const SearchFilter& filter,
                                       std::span<const std::string> attributes, const EntryCallback& onEntry);

// PagedSearch in two halves, so that several searches can be in flight on
// the session: the first sends the first page's request and gives its
// message ID; the second takes the responses to it and sends each further
// page in turn, with the same arguments. Between the two the caller may start
// other searches; a search is finished before the next one is.
std::expected<int64_t, Error> StartPagedSearch(Session& session, std::string_view base, const SearchFilter& filter,
                                               std::span<const std::string> attributes);
std::expected<void, Error> FinishPagedSearch(Session& session, int64_t firstId, std::string_view base,
                                             const SearchFilter& filter, std::span<const std::string> attributes,
                                             const EntryCallback& onEntry);

}  // namespace tessarow::ldapclient
