/*
 * Builds the BER of the LDAPMessages the client sends, and reads a result and the paged-results
 * cookie back out of responses. Each Append function opens the outer SEQUENCE, writes the message
 * ID, nests the protocol operation (and, for a search, the controls) with BeginConstructed and
 * EndConstructed, and closes inner elements before outer ones, so one call appends one whole
 * message. The readers return views into the response's bytes, so those must outlive the results.
 */
#include "ldapclient/messages.h"

#include "ldapclient/ber_encoder.h"

namespace tessarow::ldapclient {

namespace {

constexpr uint8_t kBindRequest = ber::kApplication | ber::kConstructed | 0;
constexpr uint8_t kSearchRequest = ber::kApplication | ber::kConstructed | 3;
constexpr uint8_t kExtendedRequest = ber::kApplication | ber::kConstructed | 23;
// Both are context tag 0, but in different operations: the requestName of an ExtendedRequest and
// the simple choice of a bind's authentication.
constexpr uint8_t kRequestName = ber::kContext | 0;
constexpr uint8_t kSimpleAuthentication = ber::kContext | 0;
constexpr uint8_t kControls = ber::kContext | ber::kConstructed | 0;

constexpr int64_t kLdapVersion = 3;
constexpr int64_t kScopeWholeSubtree = 2;
constexpr int64_t kNeverDerefAliases = 0;

}  // namespace

void AppendStartTlsRequest(std::string& out, int64_t messageId) {
  size_t message = ber::BeginConstructed(out, ber::kSequence);
  ber::AppendInteger(out, ber::kInteger, messageId);
  // The StartTLS request carries only its name; no requestValue follows.
  size_t request = ber::BeginConstructed(out, kExtendedRequest);
  ber::AppendOctets(out, kRequestName, kStartTlsOid);
  ber::EndConstructed(out, request);
  ber::EndConstructed(out, message);
}

void AppendBindRequest(std::string& out, int64_t messageId, std::string_view name, std::string_view password) {
  size_t message = ber::BeginConstructed(out, ber::kSequence);
  ber::AppendInteger(out, ber::kInteger, messageId);
  size_t request = ber::BeginConstructed(out, kBindRequest);
  ber::AppendInteger(out, ber::kInteger, kLdapVersion);
  ber::AppendOctets(out, ber::kOctetString, name);
  ber::AppendOctets(out, kSimpleAuthentication, password);
  ber::EndConstructed(out, request);
  ber::EndConstructed(out, message);
}

void AppendSearchRequest(std::string& out, int64_t messageId, const SearchPage& page) {
  size_t message = ber::BeginConstructed(out, ber::kSequence);
  ber::AppendInteger(out, ber::kInteger, messageId);

  size_t request = ber::BeginConstructed(out, kSearchRequest);
  ber::AppendOctets(out, ber::kOctetString, page.base);
  ber::AppendInteger(out, ber::kEnumerated, kScopeWholeSubtree);
  ber::AppendInteger(out, ber::kEnumerated, kNeverDerefAliases);
  // A zero size or time limit asks for no limit of the client's own.
  ber::AppendInteger(out, ber::kInteger, 0);  // sizeLimit
  ber::AppendInteger(out, ber::kInteger, 0);  // timeLimit
  ber::AppendBoolean(out, ber::kBoolean, false);
  // The filter is already a whole BER Filter element and goes in as it is, between typesOnly and
  // the attribute list.
  out.append(page.filter);
  // An empty list asks the server for all user attributes.
  size_t attributes = ber::BeginConstructed(out, ber::kSequence);
  for (const std::string& name : page.attributes) ber::AppendOctets(out, ber::kOctetString, name);
  ber::EndConstructed(out, attributes);
  ber::EndConstructed(out, request);

  // Controls follow the operation inside the message, as the constructed [0] element.
  size_t controls = ber::BeginConstructed(out, kControls);
  size_t control = ber::BeginConstructed(out, ber::kSequence);
  ber::AppendOctets(out, ber::kOctetString, kPagedResultsOid);
  // The controlValue is an OCTET STRING whose contents are the encoded {pageSize, cookie}
  // SEQUENCE; the cookie is empty on the first page.
  size_t value = ber::BeginConstructed(out, ber::kOctetString);
  size_t paging = ber::BeginConstructed(out, ber::kSequence);
  ber::AppendInteger(out, ber::kInteger, page.pageSize);
  ber::AppendOctets(out, ber::kOctetString, page.cookie);
  ber::EndConstructed(out, paging);
  ber::EndConstructed(out, value);
  ber::EndConstructed(out, control);
  ber::EndConstructed(out, controls);

  ber::EndConstructed(out, message);
}

std::optional<LdapResult> ExtractResult(const ber::Element& message) {
  // Child 0 is the message ID, so child 1 is the protocol operation.
  std::optional<ber::Element> op = ber::Child(message, 1);
  if (!op || op->tagClass != ber::TagClass::kApplication || !op->constructed) return std::nullopt;
  std::optional<ber::Element> code = ber::Child(*op, 0);
  // The LDAPResult fields run resultCode, matchedDN, diagnosticMessage, so the diagnostic is the
  // third child.
  std::optional<ber::Element> diagnostic = ber::Child(*op, 2);
  if (!diagnostic) return std::nullopt;
  std::optional<int64_t> value = ber::IntegerValue(*code);
  if (!value || diagnostic->constructed) return std::nullopt;
  return LdapResult{*value, diagnostic->contents};
}

std::expected<std::optional<std::string_view>, Error> FindPagedCookie(const ber::Element& controls) {
  // A primitive controls element holds no controls, which reads the same as no paged-results
  // control.
  if (!controls.constructed) return std::nullopt;
  std::string_view rest = controls.contents;
  ber::Element control;
  while (ber::NextElement(&rest, &control)) {
    if (!control.constructed) continue;
    // controlType, then an optional criticality, then the optional value.
    std::string_view fields = control.contents;
    ber::Element type;
    if (!ber::NextElement(&fields, &type) || type.constructed || type.contents != kPagedResultsOid) continue;
    ber::Element value;
    bool present = ber::NextElement(&fields, &value);
    // Skips the optional criticality BOOLEAN to reach the value.
    if (present && ber::IsUniversal(value, ber::kTagBoolean)) present = ber::NextElement(&fields, &value);
    // The control is there but carries no usable value, which is an error rather than a finished
    // search.
    if (!present || value.constructed)
      return std::unexpected(Error::Network(Error::Kind::kMalformed, "ldap: paged results control without a value"));

    ber::Element paging;
    auto used = ber::DecodeElement(value.contents, paging);
    // The cookie is the second field of the decoded {size, cookie} SEQUENCE.
    std::optional<ber::Element> cookie = used ? ber::Child(paging, 1) : std::nullopt;
    if (!used || !paging.constructed || !cookie || cookie->constructed) {
      return std::unexpected(
          Error::Network(Error::Kind::kMalformed, "ldap: paged results control value does not decode"));
    }
    // The first paged-results control wins; an empty cookie comes back as an empty view, not as
    // nullopt.
    return cookie->contents;
  }
  return std::nullopt;
}

}  // namespace tessarow::ldapclient
