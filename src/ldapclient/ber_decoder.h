// BER decoding of responses (X.690): short and long definite lengths,
// indefinite lengths on constructed elements, multi-octet tag numbers. The
// decoder works on bytes already received and never trusts a declared length
// for allocation. A message is checked whole first, without allocating. Its
// elements are then decoded at once when they take little memory beside the
// message's own bytes; otherwise (a message of a million tiny elements) only
// as they are asked for, so memory stays bounded by the bytes received unless
// the reader walks them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Values of an Element's links besides an index: there is no such element;
// it has not been decoded yet.
inline constexpr uint32_t kNoElement = UINT32_MAX;
inline constexpr uint32_t kNotDecoded = UINT32_MAX - 1;

// An identifier and a length, as read from the front of an element.
struct Header {
  TagClass tagClass = TagClass::kUniversal;
  bool constructed = false;
  uint64_t tag = 0;
  int64_t length = 0;  // -1: indefinite
  size_t size = 0;     // octets of identifier and length
};

// One decoded element. Its first child and next sibling are decoded when a
// Tree is first asked for them; the links then point into that Tree.
struct Element {
  TagClass tagClass = TagClass::kUniversal;
  bool constructed = false;
  uint64_t tag = 0;
  std::string_view contents;  // primitive: the contents; constructed: the children's octets
  uint32_t childCount = 0;
  std::string_view following;  // the later siblings' octets, up to the end of the parent's children
  mutable uint32_t firstChild = kNotDecoded;
  mutable uint32_t nextSibling = kNotDecoded;
};

// The elements a Tree has decoded, in blocks that never move, so a pointer to
// one stays valid while more are decoded.
class ElementArena {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Element& operator[](size_t index) const { return blocks_[index / kBlock][index % kBlock]; }
  Element& operator[](size_t index) { return blocks_[index / kBlock][index % kBlock]; }
  uint32_t Add(const Element& element) {
    if (size_ == blocks_.size() * kBlock) AddBlock();
    blocks_[size_ / kBlock][size_ % kBlock] = element;
    return static_cast<uint32_t>(size_++);
  }
  // Forgets every element; keeps a few blocks for the next message.
  void clear();

 private:
  void AddBlock();

  static constexpr size_t kBlock = 256;
  static constexpr size_t kKeptBlocks = 16;
  std::vector<std::unique_ptr<Element[]>> blocks_;
  size_t size_ = 0;
};

// An element and everything inside it, viewing the decoded bytes: elements[0]
// is the outermost one, the others are decoded on first use. Used from one
// thread at a time.
struct Tree {
  mutable ElementArena elements;

  const Element& operator[](uint32_t index) const { return elements[index]; }
  // The n-th child of `parent` (counted from 0), or nullptr.
  const Element* Child(const Element& parent, uint32_t n) const;
  const Element* Next(const Element& element) const {
    return element.nextSibling < kNotDecoded ? &elements[element.nextSibling] : DecodeNext(element);
  }
  const Element* First(const Element& element) const {
    return element.firstChild < kNotDecoded ? &elements[element.firstChild] : DecodeFirst(element);
  }

 private:
  const Element* DecodeNext(const Element& element) const;
  const Element* DecodeFirst(const Element& element) const;
};

// The same walk without a Tree: each call decodes one element of a message
// that DecodeElement accepted, and keeps nothing.
std::optional<Element> FirstChildOf(const Element& element);
std::optional<Element> NextSiblingOf(const Element& element);

// Why decoding stopped.
struct DecodeError {
  bool truncated = false;  // the bytes ran out before the element ended
  std::string text;        // "unexpected EOF" when truncated
};

// Reads the identifier and length at the front of `bytes`.
std::expected<Header, DecodeError> DecodeHeader(std::string_view bytes);

// Checks the first element of `bytes` whole, makes it the root of `tree`
// (replacing what it held) and returns the number of octets it took. Errors
// come in the order a reader of the stream would meet them.
std::expected<size_t, DecodeError> DecodeElement(std::string_view bytes, Tree& tree);

// The value of a universal primitive INTEGER or ENUMERATED of one to eight
// octets, read as a signed 64-bit number; nullopt for anything else.
std::optional<int64_t> IntegerValue(const Element& element);

bool IsUniversal(const Element& element, uint64_t tag);

}  // namespace tessarow::ldapclient::ber
