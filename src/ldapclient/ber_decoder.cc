#include "ldapclient/ber_decoder.h"

#include <utility>

namespace ldapclient::ber {

namespace {

constexpr uint8_t kHighTagNumber = 0x1F;
constexpr int kMaxTagOctets = 9;  // 63 bits of tag number
constexpr int kMaxLengthOctets = 8;

DecodeError Truncated() { return DecodeError{true, "unexpected EOF"}; }
DecodeError Malformed(std::string text) { return DecodeError{false, std::move(text)}; }

// A reader over the received bytes that builds the element tree. Each step
// returns whether it succeeded; the first failure is kept in `error_`.
class Decoder {
 public:
  Decoder(std::string_view bytes, Tree* tree) : bytes_(bytes), tree_(tree) {}

  bool ReadHeader(Header& header);
  // Decodes the element at the current position and sets `index` to it.
  bool ReadElement(int depth, uint32_t& index);
  size_t position() const { return pos_; }
  DecodeError& error() { return error_; }

 private:
  bool Fail(DecodeError error) {
    error_ = std::move(error);
    return false;
  }
  bool ReadLongHeader(Header& header, size_t start);

  std::string_view bytes_;
  Tree* tree_;
  size_t pos_ = 0;
  DecodeError error_;
};

bool Decoder::ReadHeader(Header& header) {
  size_t start = pos_;
  // Nearly every element has a one-octet identifier and a short length.
  if (bytes_.size() - pos_ >= 2) {
    auto identifier = static_cast<uint8_t>(bytes_[pos_]);
    auto length = static_cast<uint8_t>(bytes_[pos_ + 1]);
    if ((identifier & 0x1F) != kHighTagNumber && length < 0x80) {
      header.tagClass = static_cast<TagClass>(identifier >> 6);
      header.constructed = (identifier & 0x20) != 0;
      header.tag = identifier & 0x1F;
      header.length = length;
      header.size = 2;
      pos_ += 2;
      return true;
    }
  }
  return ReadLongHeader(header, start);
}

bool Decoder::ReadLongHeader(Header& header, size_t start) {
  if (pos_ >= bytes_.size()) return Fail(Truncated());
  uint8_t identifier = static_cast<uint8_t>(bytes_[pos_++]);
  header.tagClass = static_cast<TagClass>(identifier >> 6);
  header.constructed = (identifier & 0x20) != 0;
  header.tag = identifier & 0x1F;
  if (header.tag == kHighTagNumber) {
    header.tag = 0;
    for (int count = 1;; ++count) {
      if (pos_ >= bytes_.size()) return Fail(Truncated());
      uint8_t octet = static_cast<uint8_t>(bytes_[pos_++]);
      if (count == 1 && (octet & 0x7F) == 0) return Fail(Malformed("invalid first high-tag-number tag byte"));
      if (count > kMaxTagOctets) return Fail(Malformed("high-tag-number tag overflow"));
      header.tag = (header.tag << 7) | (octet & 0x7F);
      if ((octet & 0x80) == 0) break;
    }
  }

  if (pos_ >= bytes_.size()) return Fail(Truncated());
  uint8_t first = static_cast<uint8_t>(bytes_[pos_++]);
  if (first == 0x80) {
    if (!header.constructed) return Fail(Malformed("indefinite length used with primitive type"));
    header.length = -1;
  } else if (first == 0xFF) {
    return Fail(Malformed("invalid length byte 0xff"));
  } else if (first & 0x80) {
    int count = first & 0x7F;
    if (count > kMaxLengthOctets) return Fail(Malformed("long-form length overflow"));
    uint64_t length = 0;
    for (int i = 0; i < count; ++i) {
      if (pos_ >= bytes_.size()) return Fail(Truncated());
      length = (length << 8) | static_cast<uint8_t>(bytes_[pos_++]);
    }
    if (static_cast<int64_t>(length) < 0) return Fail(Malformed("length cannot be less than -1"));
    header.length = static_cast<int64_t>(length);
  } else {
    header.length = first;
  }

  if (!header.constructed && header.length > kMaxPrimitiveLength) {
    return Fail(Malformed("length " + std::to_string(header.length) + " greater than maximum " +
                          std::to_string(kMaxPrimitiveLength)));
  }
  header.size = pos_ - start;
  return true;
}

bool IsEndOfContents(const Element& element) {
  return element.tagClass == TagClass::kUniversal && !element.constructed && element.tag == kTagEndOfContents &&
         element.contents.empty();
}

bool Decoder::ReadElement(int depth, uint32_t& index) {
  Header header;
  if (!ReadHeader(header)) return false;
  if (header.constructed && depth >= kMaxDepth) {
    return Fail(Malformed("element nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
  }

  std::vector<Element>& elements = tree_->elements;
  index = static_cast<uint32_t>(elements.size());
  elements.push_back(Element{header.tagClass, header.constructed, header.tag, {}, kNoElement, kNoElement, 0});

  if (!header.constructed) {
    uint64_t length = static_cast<uint64_t>(header.length);
    if (length > bytes_.size() - pos_) return Fail(Truncated());
    elements[index].contents = bytes_.substr(pos_, length);
    pos_ += length;
    return true;
  }

  size_t start = pos_;
  size_t end = pos_;  // end of the children, not counting an end-of-contents
  uint32_t last = kNoElement;
  uint32_t count = 0;
  bool definite = header.length >= 0;
  uint64_t declared = definite ? static_cast<uint64_t>(header.length) : 0;
  while (!definite || pos_ - start < declared) {
    uint32_t child = 0;
    if (!ReadElement(depth + 1, child)) return false;
    if (IsEndOfContents(elements[child])) {
      if (definite) return Fail(Malformed("eoc child not allowed with definite length"));
      elements.pop_back();
      break;
    }
    if (last == kNoElement) {
      elements[index].firstChild = child;
    } else {
      elements[last].nextSibling = child;
    }
    ++count;
    last = child;
    end = pos_;
  }
  if (definite && pos_ - start > declared) {
    return Fail(
        Malformed("expected to read " + std::to_string(declared) + " bytes, read " + std::to_string(pos_ - start)));
  }
  elements[index].childCount = count;
  elements[index].contents = bytes_.substr(start, end - start);
  return true;
}

}  // namespace

const Element* Tree::Child(const Element& parent, uint32_t n) const {
  const Element* child = First(parent);
  for (; child != nullptr && n > 0; --n) child = Next(*child);
  return child;
}

std::expected<Header, DecodeError> DecodeHeader(std::string_view bytes) {
  Decoder decoder(bytes, nullptr);
  Header header;
  if (!decoder.ReadHeader(header)) return std::unexpected(std::move(decoder.error()));
  return header;
}

std::expected<size_t, DecodeError> DecodeElement(std::string_view bytes, Tree& tree) {
  tree.elements.clear();
  Decoder decoder(bytes, &tree);
  uint32_t root = 0;
  if (!decoder.ReadElement(0, root)) return std::unexpected(std::move(decoder.error()));
  return decoder.position();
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

}  // namespace ldapclient::ber
