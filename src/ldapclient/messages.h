// The LDAPMessages the client sends (StartTLS, simple bind, paged search) and
// the reading of an LDAPResult from a response.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/error.h"

namespace tessarow::ldapclient {

inline constexpr std::string_view kStartTlsOid = "1.3.6.1.4.1.1466.20037";
inline constexpr std::string_view kPagedResultsOid = "1.2.840.113556.1.4.319";

// Protocol operation tags (application class).
inline constexpr uint64_t kSearchResultEntry = 4;
inline constexpr uint64_t kSearchResultDone = 5;
inline constexpr uint64_t kSearchResultReference = 19;

// Each appends one whole LDAPMessage to `out`.
void AppendStartTlsRequest(std::string& out, int64_t messageId);
void AppendBindRequest(std::string& out, int64_t messageId, std::string_view name, std::string_view password);

// The fields of a search page that the caller chooses.
struct SearchPage {
  std::string_view base;
  std::string_view filter;  // already compiled to BER
  std::span<const std::string> attributes;
  int64_t pageSize = 500;
  std::string_view cookie;
};
void AppendSearchRequest(std::string& out, int64_t messageId, const SearchPage& page);

// The resultCode and diagnosticMessage of a response.
struct LdapResult {
  int64_t code = 0;
  std::string_view diagnostic;
};

// The result of the response `message` (the LDAPMessage), or nullopt when it
// does not have the shape of one: the protocol operation must be application
// class, constructed, with an integer, and text third.
std::optional<LdapResult> ExtractResult(const ber::Element& message);

// The cookie of the paged-results control among the response controls
// `controls` (the message's third element); it views the message's bytes.
// nullopt: no such control, so the search is complete. An error when the
// control's value does not decode.
std::expected<std::optional<std::string_view>, Error> FindPagedCookie(const ber::Element& controls);

}  // namespace tessarow::ldapclient
