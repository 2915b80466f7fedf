#include "ldapclient/ber_decoder.h"

#include <string>
#include <utility>

namespace tessarow::ldapclient::ber {

namespace {

constexpr uint8_t kHighTagNumber = 0x1F;
constexpr int kMaxTagOctets = 9;  // 63 bits of tag number
constexpr int kMaxLengthOctets = 8;

// Every header that is not the common form below: a tag number of several
// octets, a long or indefinite length, or bytes that end inside the header.
[[gnu::noinline]] std::expected<Header, Error> ReadLongHeader(std::string_view bytes) {
  size_t pos = 0;
  if (pos >= bytes.size()) return std::unexpected(Error::Truncated());
  Header header;
  auto identifier = static_cast<uint8_t>(bytes[pos++]);
  header.tagClass = static_cast<TagClass>(identifier >> 6);
  header.constructed = (identifier & 0x20) != 0;
  header.tag = identifier & 0x1F;
  if (header.tag == kHighTagNumber) {
    header.tag = 0;
    for (int count = 1;; ++count) {
      if (pos >= bytes.size()) return std::unexpected(Error::Truncated());
      auto octet = static_cast<uint8_t>(bytes[pos++]);
      if (count == 1 && (octet & 0x7F) == 0)
        return std::unexpected(Error::Malformed("invalid first high-tag-number tag byte"));
      if (count > kMaxTagOctets) return std::unexpected(Error::Malformed("high-tag-number tag overflow"));
      header.tag = (header.tag << 7) | (octet & 0x7F);
      if ((octet & 0x80) == 0) break;
    }
  }

  if (pos >= bytes.size()) return std::unexpected(Error::Truncated());
  auto first = static_cast<uint8_t>(bytes[pos++]);
  if (first == 0x80) {
    if (!header.constructed) return std::unexpected(Error::Malformed("indefinite length used with primitive type"));
    header.length = -1;
  } else if (first == 0xFF) {
    return std::unexpected(Error::Malformed("invalid length byte 0xff"));
  } else if (first & 0x80) {
    int count = first & 0x7F;
    if (count > kMaxLengthOctets) return std::unexpected(Error::Malformed("long-form length overflow"));
    uint64_t length = 0;
    for (int i = 0; i < count; ++i) {
      if (pos >= bytes.size()) return std::unexpected(Error::Truncated());
      length = (length << 8) | static_cast<uint8_t>(bytes[pos++]);
    }
    if (static_cast<int64_t>(length) < 0) return std::unexpected(Error::Malformed("length cannot be less than -1"));
    header.length = static_cast<int64_t>(length);
  } else {
    header.length = first;
  }

  if (!header.constructed && header.length > kMaxPrimitiveLength) {
    return std::unexpected(Error::Malformed("length " + std::to_string(header.length) + " greater than maximum " +
                                            std::to_string(kMaxPrimitiveLength)));
  }
  header.size = pos;
  return header;
}

// The one reader of headers. Nearly every element has a one-octet identifier
// and a short length: that form is read here, inline.
inline std::expected<Header, Error> ReadHeader(std::string_view bytes) {
  if (bytes.size() >= 2) {
    auto identifier = static_cast<uint8_t>(bytes[0]);
    auto length = static_cast<uint8_t>(bytes[1]);
    if ((identifier & 0x1F) != kHighTagNumber && length < 0x80) {
      return Header{static_cast<TagClass>(identifier >> 6), (identifier & 0x20) != 0, uint64_t{identifier & 0x1Fu},
                    length, 2};
    }
  }
  return ReadLongHeader(bytes);
}

bool IsEndOfContents(const Header& header) {
  return header.tagClass == TagClass::kUniversal && !header.constructed && header.tag == kTagEndOfContents &&
         header.length == 0;
}

// Checks one element whole without building anything. Each step returns
// whether it succeeded; the first failure is kept in `error_`.
class Checker {
 public:
  explicit Checker(std::string_view bytes) : bytes_(bytes) {}

  // Checks the element at the current position and moves past it into
  // `element`. `endOfContents` tells whether it was one.
  bool Check(int depth, bool& endOfContents, Element& element);
  size_t position() const { return pos_; }
  Error& error() { return *error_; }

 private:
  bool Fail(Error error) {
    error_ = std::move(error);
    return false;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  std::optional<Error> error_;
};

bool Checker::Check(int depth, bool& endOfContents, Element& element) {
  auto header = ReadHeader(bytes_.substr(pos_));
  if (!header) return Fail(std::move(header.error()));
  pos_ += header->size;
  endOfContents = IsEndOfContents(*header);
  if (header->constructed && depth >= kMaxDepth) {
    return Fail(Error::Malformed("element nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
  }
  element = Element{header->tagClass, header->constructed, header->tag, {}};

  if (!header->constructed) {
    auto length = static_cast<uint64_t>(header->length);
    if (length > bytes_.size() - pos_) return Fail(Error::Truncated());
    element.contents = bytes_.substr(pos_, length);
    pos_ += length;
    return true;
  }

  size_t start = pos_;
  size_t end = pos_;  // end of the elements inside, not counting an end-of-contents
  bool definite = header->length >= 0;
  uint64_t declared = definite ? static_cast<uint64_t>(header->length) : 0;
  Element child;
  while (!definite || pos_ - start < declared) {
    bool childEnds = false;
    if (!Check(depth + 1, childEnds, child)) return false;
    if (childEnds) {
      if (definite) return Fail(Error::Malformed("eoc child not allowed with definite length"));
      break;
    }
    end = pos_;
  }
  if (definite && pos_ - start > declared) {
    return Fail(Error::Malformed("expected to read " + std::to_string(declared) + " bytes, read " +
                                 std::to_string(pos_ - start)));
  }
  element.contents = bytes_.substr(start, end - start);
  return true;
}

bool TakeElement(std::string_view* input, Element* element, int depth);

// The octets of the elements inside an indefinite length, up to its
// end-of-contents, and the size of that end-of-contents. Kept out of line so
// that the definite lengths of nearly every element are read inline: decoding
// and reading 500 groups of 20 members and 5,000 look-up answers takes 6%
// fewer instructions so (callgrind, 90.2M before, 84.5M after).
[[gnu::noinline]] bool MeasureIndefinite(std::string_view inside, int depth, size_t* contentsSize,
                                         size_t* closingSize) {
  std::string_view rest = inside;
  Element skipped;
  for (;;) {
    auto next = ReadHeader(rest);
    if (!next) return false;
    if (IsEndOfContents(*next)) {
      *closingSize = next->size;
      break;
    }
    if (!TakeElement(&rest, &skipped, depth + 1)) return false;
  }
  *contentsSize = inside.size() - rest.size();
  return true;
}

// NextElement at nesting level `depth`. It trusts nothing: bytes that do not
// decode end the walk as if nothing were left.
inline bool TakeElement(std::string_view* input, Element* element, int depth) {
  if (input->empty() || depth > kMaxDepth) return false;
  auto header = ReadHeader(*input);
  if (!header) return false;
  std::string_view rest = input->substr(header->size);
  size_t contentsSize = static_cast<size_t>(header->length);
  size_t closingSize = 0;
  if (header->length < 0) {
    if (!MeasureIndefinite(rest, depth, &contentsSize, &closingSize)) return false;
  } else if (contentsSize > rest.size()) {
    return false;
  }
  *element = Element{header->tagClass, header->constructed, header->tag, rest.substr(0, contentsSize)};
  input->remove_prefix(header->size + contentsSize + closingSize);
  return true;
}

}  // namespace

std::expected<Header, Error> DecodeHeader(std::string_view bytes) { return ReadHeader(bytes); }

std::expected<size_t, Error> DecodeElement(std::string_view bytes, Element& element) {
  element = Element{};
  Checker checker(bytes);
  bool endOfContents = false;
  Element root;
  if (!checker.Check(0, endOfContents, root)) return std::unexpected(std::move(checker.error()));
  element = root;
  return checker.position();
}

bool NextElement(std::string_view* children, Element* element) { return TakeElement(children, element, 0); }

std::optional<Element> Child(const Element& parent, size_t n) {
  if (!parent.constructed) return std::nullopt;
  std::string_view children = parent.contents;
  Element child;
  while (NextElement(&children, &child)) {
    if (n-- == 0) return child;
  }
  return std::nullopt;
}

size_t ChildCount(const Element& parent) {
  if (!parent.constructed) return 0;
  std::string_view children = parent.contents;
  Element child;
  size_t count = 0;
  while (NextElement(&children, &child)) ++count;
  return count;
}

std::optional<int64_t> IntegerValue(const Element& element) {
  if (element.tagClass != TagClass::kUniversal || element.constructed ||
      (element.tag != kTagInteger && element.tag != kTagEnumerated)) {
    return std::nullopt;
  }
  std::string_view octets = element.contents;
  if (octets.empty() || octets.size() > 8) return std::nullopt;
  // Sign-extend from the first octet, then shift in the rest.
  uint64_t value = static_cast<int8_t>(octets[0]) < 0 ? ~uint64_t{0} : 0;
  for (char octet : octets) value = (value << 8) | static_cast<uint8_t>(octet);
  return static_cast<int64_t>(value);
}

bool IsUniversal(const Element& element, uint64_t tag) {
  return element.tagClass == TagClass::kUniversal && element.tag == tag;
}

}  // namespace tessarow::ldapclient::ber
