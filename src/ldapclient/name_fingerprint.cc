#include "ldapclient/name_fingerprint.h"

#include "ldapclient/ber_decoder.h"

namespace tessarow::ldapclient {

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Mix(uint64_t hash, uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

// The universal string types whose characters are wider than a byte.
constexpr uint64_t kTagUniversalString = 28;
constexpr uint64_t kTagBmpString = 30;

// One AttributeTypeAndValue: its type, then the printable ASCII characters
// of its value, in lower case. White space and everything beyond ASCII are
// passed over: the canonical form changes the one and re-encodes the other.
uint64_t ValueFingerprint(std::string_view type, const ber::Element& value) {
  uint64_t hash = kFnvOffset;
  for (char c : type) hash = Mix(hash, static_cast<uint8_t>(c));
  hash = Mix(hash, 0);
  size_t width = 1;
  if (value.tagClass == ber::TagClass::kUniversal && value.tag == kTagBmpString) width = 2;
  if (value.tagClass == ber::TagClass::kUniversal && value.tag == kTagUniversalString) width = 4;
  std::string_view text = value.contents;
  for (size_t i = 0; i + width <= text.size(); i += width) {
    bool narrow = true;  // the character fits in its last octet
    for (size_t k = 0; k + 1 < width; ++k) narrow = narrow && text[i + k] == 0;
    auto c = static_cast<uint8_t>(text[i + width - 1]);
    if (!narrow || c <= 0x20 || c >= 0x7F) continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    hash = Mix(hash, c);
  }
  return hash;
}

}  // namespace

std::optional<uint64_t> NameFingerprint(std::string_view der) {
  ber::Element name;
  auto size = ber::DecodeElement(der, name);
  if (!size || !name.constructed || !ber::IsUniversal(name, ber::kTagSequence)) return std::nullopt;
  uint64_t sum = 0;
  std::string_view rdns = name.contents;
  ber::Element rdn;
  while (ber::NextElement(&rdns, &rdn)) {
    if (!rdn.constructed || !ber::IsUniversal(rdn, ber::kTagSet)) return std::nullopt;
    std::string_view entries = rdn.contents;
    ber::Element entry;
    while (ber::NextElement(&entries, &entry)) {
      ber::Element type;
      ber::Element value;
      std::string_view fields = entry.constructed ? entry.contents : std::string_view();
      if (!ber::NextElement(&fields, &type) || !ber::NextElement(&fields, &value)) return std::nullopt;
      sum += ValueFingerprint(type.contents, value);
    }
  }
  return sum;
}

}  // namespace tessarow::ldapclient
