#include "ldapclient/ber_decoder.h"

#include <utility>

namespace ldapclient::ber {

namespace {

constexpr uint8_t kHighTagNumber = 0x1F;
constexpr int kMaxTagOctets = 9;  // 63 bits of tag number
constexpr int kMaxLengthOctets = 8;

DecodeError Truncated() { return DecodeError{true, "unexpected EOF"}; }
DecodeError Malformed(std::string text) { return DecodeError{false, std::move(text)}; }

// A reader over the received bytes that builds the element tree.
class Decoder {
 public:
  Decoder(std::string_view bytes, Tree& tree) : bytes_(bytes), tree_(tree) {}

  std::expected<Header, DecodeError> ReadHeader();
  // Decodes the element at the current position and returns its index.
  std::expected<uint32_t, DecodeError> ReadElement(int depth);
  size_t position() const { return pos_; }

 private:
  std::string_view bytes_;
  Tree& tree_;
  size_t pos_ = 0;
};

std::expected<Header, DecodeError> Decoder::ReadHeader() {
  size_t start = pos_;
  Header header;
  if (pos_ >= bytes_.size()) return std::unexpected(Truncated());
  uint8_t identifier = static_cast<uint8_t>(bytes_[pos_++]);
  header.tagClass = static_cast<TagClass>(identifier >> 6);
  header.constructed = (identifier & 0x20) != 0;
  header.tag = identifier & 0x1F;
  if (header.tag == kHighTagNumber) {
    header.tag = 0;
    for (int count = 1;; ++count) {
      if (pos_ >= bytes_.size()) return std::unexpected(Truncated());
      uint8_t octet = static_cast<uint8_t>(bytes_[pos_++]);
      if (count == 1 && (octet & 0x7F) == 0) return std::unexpected(Malformed("invalid first high-tag-number tag byte"));
      if (count > kMaxTagOctets) return std::unexpected(Malformed("high-tag-number tag overflow"));
      header.tag = (header.tag << 7) | (octet & 0x7F);
      if ((octet & 0x80) == 0) break;
    }
  }

  if (pos_ >= bytes_.size()) return std::unexpected(Truncated());
  uint8_t first = static_cast<uint8_t>(bytes_[pos_++]);
  if (first == 0x80) {
    if (!header.constructed) return std::unexpected(Malformed("indefinite length used with primitive type"));
    header.length = -1;
  } else if (first == 0xFF) {
    return std::unexpected(Malformed("invalid length byte 0xff"));
  } else if (first & 0x80) {
    int count = first & 0x7F;
    if (count > kMaxLengthOctets) return std::unexpected(Malformed("long-form length overflow"));
    uint64_t length = 0;
    for (int i = 0; i < count; ++i) {
      if (pos_ >= bytes_.size()) return std::unexpected(Truncated());
      length = (length << 8) | static_cast<uint8_t>(bytes_[pos_++]);
    }
    if (static_cast<int64_t>(length) < 0) return std::unexpected(Malformed("length cannot be less than -1"));
    header.length = static_cast<int64_t>(length);
  } else {
    header.length = first;
  }

  if (!header.constructed && header.length > kMaxPrimitiveLength) {
    return std::unexpected(Malformed("length " + std::to_string(header.length) + " greater than maximum " +
                                     std::to_string(kMaxPrimitiveLength)));
  }
  header.size = pos_ - start;
  return header;
}

bool IsEndOfContents(const Element& element) {
  return element.tagClass == TagClass::kUniversal && !element.constructed && element.tag == kTagEndOfContents &&
         element.contents.empty();
}

std::expected<uint32_t, DecodeError> Decoder::ReadElement(int depth) {
  auto header = ReadHeader();
  if (!header) return std::unexpected(std::move(header.error()));
  if (header->constructed && depth >= kMaxDepth) {
    return std::unexpected(Malformed("element nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
  }

  uint32_t index = static_cast<uint32_t>(tree_.elements.size());
  tree_.elements.push_back(Element{header->tagClass, header->constructed, header->tag, {}, kNoElement, kNoElement, 0});

  if (!header->constructed) {
    uint64_t length = static_cast<uint64_t>(header->length);
    if (length > bytes_.size() - pos_) return std::unexpected(Truncated());
    tree_.elements[index].contents = bytes_.substr(pos_, length);
    pos_ += length;
    return index;
  }

  size_t start = pos_;
  size_t end = pos_;  // end of the children, not counting an end-of-contents
  uint32_t last = kNoElement;
  bool definite = header->length >= 0;
  uint64_t declared = definite ? static_cast<uint64_t>(header->length) : 0;
  while (!definite || pos_ - start < declared) {
    auto child = ReadElement(depth + 1);
    if (!child) return std::unexpected(std::move(child.error()));
    if (IsEndOfContents(tree_.elements[*child])) {
      if (definite) return std::unexpected(Malformed("eoc child not allowed with definite length"));
      tree_.elements.pop_back();
      break;
    }
    Element& parent = tree_.elements[index];
    if (last == kNoElement) {
      parent.firstChild = *child;
    } else {
      tree_.elements[last].nextSibling = *child;
    }
    ++parent.childCount;
    last = *child;
    end = pos_;
  }
  if (definite && pos_ - start > declared) {
    return std::unexpected(
        Malformed("expected to read " + std::to_string(declared) + " bytes, read " + std::to_string(pos_ - start)));
  }
  tree_.elements[index].contents = bytes_.substr(start, end - start);
  return index;
}

}  // namespace

const Element* Tree::Child(const Element& parent, uint32_t n) const {
  const Element* child = First(parent);
  for (; child != nullptr && n > 0; --n) child = Next(*child);
  return child;
}

std::expected<Header, DecodeError> DecodeHeader(std::string_view bytes) {
  Tree unused;
  Decoder decoder(bytes, unused);
  return decoder.ReadHeader();
}

std::expected<size_t, DecodeError> DecodeElement(std::string_view bytes, Tree& tree) {
  tree.elements.clear();
  Decoder decoder(bytes, tree);
  auto root = decoder.ReadElement(0);
  if (!root) return std::unexpected(std::move(root.error()));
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
