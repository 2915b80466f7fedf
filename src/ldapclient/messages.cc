#include "ldapclient/messages.h"

#include "ldapclient/ber_encoder.h"

namespace tessarow::ldapclient {

namespace {

constexpr uint8_t kBindRequest = ber::kApplication | ber::kConstructed | 0;
constexpr uint8_t kSearchRequest = ber::kApplication | ber::kConstructed | 3;
constexpr uint8_t kExtendedRequest = ber::kApplication | ber::kConstructed | 23;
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
  ber::AppendInteger(out, ber::kInteger, 0);  // sizeLimit
  ber::AppendInteger(out, ber::kInteger, 0);  // timeLimit
  ber::AppendBoolean(out, ber::kBoolean, false);
  out.append(page.filter);
  size_t attributes = ber::BeginConstructed(out, ber::kSequence);
  for (const std::string& name : page.attributes) ber::AppendOctets(out, ber::kOctetString, name);
  ber::EndConstructed(out, attributes);
  ber::EndConstructed(out, request);

  size_t controls = ber::BeginConstructed(out, kControls);
  size_t control = ber::BeginConstructed(out, ber::kSequence);
  ber::AppendOctets(out, ber::kOctetString, kPagedResultsOid);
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

std::optional<LdapResult> ExtractResult(const ber::Tree& message) {
  const ber::Element& root = message[0];
  if (root.childCount < 2) return std::nullopt;
  const ber::Element* op = message.Child(root, 1);
  if (op->tagClass != ber::TagClass::kApplication || !op->constructed || op->childCount < 3) return std::nullopt;
  const ber::Element* code = message.First(*op);
  const ber::Element* diagnostic = message.Child(*op, 2);
  std::optional<int64_t> value = ber::IntegerValue(*code);
  if (!value || diagnostic->constructed) return std::nullopt;
  return LdapResult{*value, diagnostic->contents};
}

std::optional<std::string_view> FindPagedCookie(const ber::Tree& message, const ber::Element& controls,
                                                std::string* error) {
  if (!controls.constructed) return std::nullopt;
  for (const ber::Element* control = message.First(controls); control != nullptr; control = message.Next(*control)) {
    const ber::Element* type = message.First(*control);
    if (!control->constructed || type == nullptr || type->constructed || type->contents != kPagedResultsOid) continue;

    // controlType, then an optional criticality, then the optional value.
    const ber::Element* value = message.Next(*type);
    if (value != nullptr && ber::IsUniversal(*value, ber::kTagBoolean)) value = message.Next(*value);
    // Reused, so reading the cookie of each page allocates nothing.
    thread_local ber::Tree inner;
    if (value == nullptr || value->constructed) {
      *error = "ldap: paged results control without a value";
      return std::nullopt;
    }
    auto used = ber::DecodeElement(value->contents, inner);
    const ber::Element* cookie = used ? inner.Child(inner[0], 1) : nullptr;
    if (!used || !inner[0].constructed || cookie == nullptr || cookie->constructed) {
      *error = "ldap: paged results control value does not decode";
      return std::nullopt;
    }
    // The cookie views the message's bytes, not the inner tree.
    return cookie->contents;
  }
  return std::nullopt;
}

}  // namespace tessarow::ldapclient
