// BER decoding of responses (X.690): short and long definite lengths,
// indefinite lengths on constructed elements, multi-octet tag numbers. The
// decoder works on bytes already received and never trusts a declared length
// for allocation: it only records views into the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ldapclient::ber {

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

inline constexpr uint32_t kNoElement = UINT32_MAX;

// An identifier and a length, as read from the front of an element.
struct Header {
  TagClass tagClass = TagClass::kUniversal;
  bool constructed = false;
  uint64_t tag = 0;
  int64_t length = 0;  // -1: indefinite
  size_t size = 0;     // octets of identifier and length
};

// One decoded element. Children are linked by index inside their Tree.
struct Element {
  TagClass tagClass = TagClass::kUniversal;
  bool constructed = false;
  uint64_t tag = 0;
  std::string_view contents;  // primitive: the contents; constructed: the children's octets
  uint32_t firstChild = kNoElement;
  uint32_t nextSibling = kNoElement;
  uint32_t childCount = 0;
};

// An element and everything inside it, in pre-order: elements[0] is the
// outermost one. Views point into the decoded bytes.
struct Tree {
  std::vector<Element> elements;

  const Element& operator[](uint32_t index) const { return elements[index]; }
  // The n-th child of `parent` (counted from 0), or nullptr.
  const Element* Child(const Element& parent, uint32_t n) const;
  const Element* Next(const Element& element) const {
    return element.nextSibling == kNoElement ? nullptr : &elements[element.nextSibling];
  }
  const Element* First(const Element& element) const {
    return element.firstChild == kNoElement ? nullptr : &elements[element.firstChild];
  }
};

// Why decoding stopped.
struct DecodeError {
  bool truncated = false;  // the bytes ran out before the element ended
  std::string text;        // "unexpected EOF" when truncated
};

// Reads the identifier and length at the front of `bytes`.
std::expected<Header, DecodeError> DecodeHeader(std::string_view bytes);

// Decodes the first element of `bytes` into `tree` (replacing what it held)
// and returns the number of octets it took. Errors come in the order a reader
// of the stream would meet them.
std::expected<size_t, DecodeError> DecodeElement(std::string_view bytes, Tree& tree);

// The value of a universal primitive INTEGER or ENUMERATED of one to eight
// octets, read as a signed 64-bit number; nullopt for anything else.
std::optional<int64_t> IntegerValue(const Element& element);

bool IsUniversal(const Element& element, uint64_t tag);

}  // namespace ldapclient::ber
