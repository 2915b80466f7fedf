// BER decoding of responses (X.690): short and long definite lengths,
// indefinite lengths on constructed elements, multi-octet tag numbers. A
// message is checked whole first, without allocating; its elements are then
// read in place as the reader walks them, and nothing is built or kept, so
// memory stays that of the received bytes whatever a message holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "ldapclient/error.h"

namespace tessarow::ldapclient::ber {

// The class bits of an identifier.
enum class TagClass : uint8_t { kUniversal = 0, kApplication = 1, kContext = 2, kPrivate = 3 };

// Universal tag numbers the client looks at.
inline constexpr uint64_t kTagEndOfContents = 0;
inline constexpr uint64_t kTagBoolean = 1;
inline constexpr uint64_t kTagInteger = 2;
inline constexpr uint64_t kTagOctetString = 4;
inline constexpr uint64_t kTagEnumerated = 10;
inline constexpr uint64_t kTagUtf8String = 12;
inline constexpr uint64_t kTagSequence = 16;
inline constexpr uint64_t kTagSet = 17;
inline constexpr uint64_t kTagPrintableString = 19;

// Largest contents of one primitive element.
inline constexpr int64_t kMaxPrimitiveLength = 2147483647;
// Constructed elements nested deeper than this are refused, so a hostile
// stream cannot exhaust the stack.
inline constexpr int kMaxDepth = 64;

// An identifier and a length, as read from the front of an element.
struct Header {
  TagClass tagClass = TagClass::kUniversal;
  bool constructed = false;
  uint64_t tag = 0;
  int64_t length = 0;  // -1: indefinite
  size_t size = 0;     // octets of identifier and length
};

// One element, viewing the received bytes.
struct Element {
  TagClass tagClass = TagClass::kUniversal;
  bool constructed = false;
  uint64_t tag = 0;
  // Primitive: the contents. Constructed: the octets of the elements inside,
  // without the end-of-contents that closes an indefinite length.
  std::string_view contents;
};

// Reads the identifier and length at the front of `bytes`.
std::expected<Header, Error> DecodeHeader(std::string_view bytes);

// Checks the first element of `bytes` whole, places it in `element` and
// returns the number of octets it took. Errors come in the order a reader of
// the stream would meet them; a truncated one means more bytes may complete
// the element.
std::expected<size_t, Error> DecodeElement(std::string_view bytes, Element& element);

// The one walk over an element that DecodeElement accepted: takes the next
// element off the front of `*children` (the contents of a constructed
// element, or what is left of them) into `*element`; false when none is left.
bool NextElement(std::string_view* children, Element* element);

// The n-th element inside `parent`, counted from 0, if there is one.
std::optional<Element> Child(const Element& parent, size_t n);

// The number of elements inside `parent` (0 for a primitive one).
size_t ChildCount(const Element& parent);

// The value of a universal primitive INTEGER or ENUMERATED of one to eight
// octets, read as a signed 64-bit number; nullopt for anything else.
std::optional<int64_t> IntegerValue(const Element& element);

bool IsUniversal(const Element& element, uint64_t tag);

}  // namespace tessarow::ldapclient::ber
