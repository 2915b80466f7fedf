#include "ldapclient/ber_decoder.h"

#include <utility>

namespace tessarow::ldapclient::ber {

namespace {

constexpr uint8_t kHighTagNumber = 0x1F;
constexpr int kMaxTagOctets = 9;  // 63 bits of tag number
constexpr int kMaxLengthOctets = 8;
// Bytes of decoded elements a message may always take, whatever its size.
constexpr size_t kWholeTreeAllowance = 64 * 1024;

DecodeError Truncated() { return DecodeError{true, "unexpected EOF"}; }
DecodeError Malformed(std::string text) { return DecodeError{false, std::move(text)}; }

// A reader over the received bytes that checks one element whole and, while
// `arena_` is set, builds its elements there, linked. Building stops (and
// `arena_` is cleared) once the arena holds `budget_` elements; the check
// goes on. Each step returns whether it succeeded; the first failure is kept
// in `error_`.
class Decoder {
 public:
  Decoder(std::string_view bytes, ElementArena* arena = nullptr, size_t budget = 0)
      : bytes_(bytes), arena_(arena), budget_(budget) {}

  bool ReadHeader(Header& header);
  // Checks the element at the current position and moves past it; `index`
  // is where it was built. `endOfContents` tells whether it was one.
  bool ReadElement(int depth, bool& endOfContents, uint32_t& index);
  size_t position() const { return pos_; }
  bool built() const { return arena_ != nullptr; }
  DecodeError& error() { return error_; }

 private:
  bool Fail(DecodeError error) {
    error_ = std::move(error);
    return false;
  }
  bool ReadLongHeader(Header& header, size_t start);

  std::string_view bytes_;
  size_t pos_ = 0;
  ElementArena* arena_;
  size_t budget_;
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

bool IsEndOfContents(const Header& header) {
  return header.tagClass == TagClass::kUniversal && !header.constructed && header.tag == kTagEndOfContents &&
         header.length == 0;
}

bool Decoder::ReadElement(int depth, bool& endOfContents, uint32_t& index) {
  Header header;
  if (!ReadHeader(header)) return false;
  endOfContents = IsEndOfContents(header);
  if (header.constructed && depth >= kMaxDepth) {
    return Fail(Malformed("element nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
  }

  // An end-of-contents inside an element is no element of its own.
  Element* element = nullptr;
  if (arena_ != nullptr && !(endOfContents && depth > 0)) {
    if (arena_->size() >= budget_) {
      arena_ = nullptr;
    } else {
      index = arena_->Add(Element{header.tagClass, header.constructed, header.tag, {}, 0, {}, kNoElement, kNoElement});
      element = &(*arena_)[index];  // blocks never move
    }
  }

  if (!header.constructed) {
    uint64_t length = static_cast<uint64_t>(header.length);
    if (length > bytes_.size() - pos_) return Fail(Truncated());
    if (element != nullptr) element->contents = bytes_.substr(pos_, length);
    pos_ += length;
    return true;
  }

  size_t start = pos_;
  size_t end = pos_;  // end of the children, not counting an end-of-contents
  uint32_t last = kNoElement;
  bool definite = header.length >= 0;
  uint64_t declared = definite ? static_cast<uint64_t>(header.length) : 0;
  while (!definite || pos_ - start < declared) {
    bool childEnds = false;
    uint32_t child = kNoElement;
    if (!ReadElement(depth + 1, childEnds, child)) return false;
    if (childEnds) {
      if (definite) return Fail(Malformed("eoc child not allowed with definite length"));
      break;
    }
    end = pos_;
    if (element != nullptr && arena_ != nullptr) {
      // The later siblings reach to the end of the declared length; without
      // one, that end is known only at the end-of-contents (set below).
      size_t reach = definite && pos_ - start <= declared ? start + declared - pos_ : 0;
      (*arena_)[child].following = bytes_.substr(pos_, reach);
      if (last == kNoElement) {
        element->firstChild = child;
      } else {
        (*arena_)[last].nextSibling = child;
      }
      last = child;
      ++element->childCount;
    }
  }
  if (definite && pos_ - start > declared) {
    return Fail(
        Malformed("expected to read " + std::to_string(declared) + " bytes, read " + std::to_string(pos_ - start)));
  }
  if (element != nullptr && arena_ != nullptr) {
    element->contents = bytes_.substr(start, end - start);
    if (definite) return true;
    for (uint32_t child = element->firstChild; child != kNoElement; child = (*arena_)[child].nextSibling) {
      std::string_view& following = (*arena_)[child].following;
      following = std::string_view(following.data(), static_cast<size_t>(bytes_.data() + end - following.data()));
    }
  }
  return true;
}

// Kept out of line, so that the common case below stays small.
[[gnu::noinline]] bool LongHeader(std::string_view bytes, Header& header) {
  Decoder decoder(bytes);
  return decoder.ReadHeader(header);
}

// The header at the front of `bytes`, which DecodeElement has accepted.
// Walking a message reads each header again, so the common form is read
// here without a Decoder.
inline bool CheckedHeader(std::string_view bytes, Header& header) {
  if (bytes.size() >= 2) {
    auto identifier = static_cast<uint8_t>(bytes[0]);
    auto length = static_cast<uint8_t>(bytes[1]);
    if ((identifier & 0x1F) != kHighTagNumber && length < 0x80) {
      header.tagClass = static_cast<TagClass>(identifier >> 6);
      header.constructed = (identifier & 0x20) != 0;
      header.tag = identifier & 0x1F;
      header.length = length;
      header.size = 2;
      return true;
    }
  }
  return LongHeader(bytes, header);
}

// The octets of the children of the constructed element whose header is
// `header`, at the front of `bytes`, and their number (when `count` is
// given). An indefinite element ends at its end-of-contents, which is left
// out; `size` is the whole element's, end-of-contents included.
struct Extent {
  std::string_view contents;
  size_t size = 0;
};
std::optional<Extent> Measure(std::string_view bytes, const Header& header, uint32_t* count);

// The number of octets the element at the front of `bytes` takes.
std::optional<size_t> ElementSize(std::string_view bytes, Header* header) {
  Header read;
  if (!CheckedHeader(bytes, read)) return std::nullopt;
  if (header != nullptr) *header = read;
  if (read.length >= 0) {
    uint64_t length = static_cast<uint64_t>(read.length);
    if (length > bytes.size() - read.size) return std::nullopt;
    return read.size + length;
  }
  auto extent = Measure(bytes, read, nullptr);
  if (!extent) return std::nullopt;
  return extent->size;
}

std::optional<Extent> Measure(std::string_view bytes, const Header& header, uint32_t* count) {
  if (count != nullptr) *count = 0;
  if (header.length >= 0) {
    uint64_t length = static_cast<uint64_t>(header.length);
    if (length > bytes.size() - header.size) return std::nullopt;
    Extent extent{bytes.substr(header.size, length), header.size + length};
    if (count != nullptr) {
      for (std::string_view rest = extent.contents; !rest.empty(); ++*count) {
        auto size = ElementSize(rest, nullptr);
        if (!size) return std::nullopt;
        rest.remove_prefix(*size);
      }
    }
    return extent;
  }
  size_t pos = header.size;
  for (;;) {
    Header child;
    auto size = ElementSize(bytes.substr(pos), &child);
    if (!size) return std::nullopt;
    if (IsEndOfContents(child)) return Extent{bytes.substr(header.size, pos - header.size), pos + *size};
    pos += *size;
    if (count != nullptr) ++*count;
  }
}

// The element at the front of `window`, which runs to the end of its
// parent's children.
std::optional<Element> DecodeAt(std::string_view window) {
  Header header;
  if (!CheckedHeader(window, header)) return std::nullopt;
  Element element;
  element.tagClass = header.tagClass;
  element.constructed = header.constructed;
  element.tag = header.tag;
  size_t size = 0;
  if (header.constructed) {
    auto extent = Measure(window, header, &element.childCount);
    if (!extent) return std::nullopt;
    element.contents = extent->contents;
    size = extent->size;
  } else {
    uint64_t length = static_cast<uint64_t>(header.length);
    if (length > window.size() - header.size) return std::nullopt;
    element.contents = window.substr(header.size, length);
    size = header.size + length;
  }
  element.following = window.substr(size);
  return element;
}

// Decodes into the arena once, and remembers where: the link is kNoElement
// when there is no such element.
const Element* Linked(ElementArena& arena, uint32_t& link, std::string_view window) {
  if (link == kNotDecoded) {
    std::optional<Element> element = window.empty() ? std::nullopt : DecodeAt(window);
    link = element ? arena.Add(*element) : kNoElement;
  }
  return link == kNoElement ? nullptr : &arena[link];
}

std::string_view ChildWindow(const Element& element) {
  return element.constructed ? element.contents : std::string_view();
}

}  // namespace

void ElementArena::AddBlock() { blocks_.push_back(std::make_unique<Element[]>(kBlock)); }

void ElementArena::clear() {
  size_ = 0;
  if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
}

const Element* Tree::Child(const Element& parent, uint32_t n) const {
  const Element* child = First(parent);
  for (; child != nullptr && n > 0; --n) child = Next(*child);
  return child;
}

const Element* Tree::DecodeFirst(const Element& element) const {
  return Linked(elements, element.firstChild, ChildWindow(element));
}

const Element* Tree::DecodeNext(const Element& element) const {
  return Linked(elements, element.nextSibling, element.following);
}

std::optional<Element> FirstChildOf(const Element& element) {
  std::string_view window = ChildWindow(element);
  return window.empty() ? std::nullopt : DecodeAt(window);
}

std::optional<Element> NextSiblingOf(const Element& element) {
  return element.following.empty() ? std::nullopt : DecodeAt(element.following);
}

std::expected<Header, DecodeError> DecodeHeader(std::string_view bytes) {
  Decoder decoder(bytes);
  Header header;
  if (!decoder.ReadHeader(header)) return std::unexpected(std::move(decoder.error()));
  return header;
}

std::expected<size_t, DecodeError> DecodeElement(std::string_view bytes, Tree& tree) {
  tree.elements.clear();
  // A message is built whole at once while its elements take no more memory
  // than half the received bytes beyond a fixed allowance (every real
  // answer); one of a great many tiny elements gets only its root now and
  // the rest when asked for.
  Decoder decoder(bytes, &tree.elements, (kWholeTreeAllowance + bytes.size() / 2) / sizeof(Element));
  bool endOfContents = false;
  uint32_t root = 0;
  bool read = decoder.ReadElement(0, endOfContents, root);
  if (!read || !decoder.built()) tree.elements.clear();
  if (!read) return std::unexpected(std::move(decoder.error()));
  size_t used = decoder.position();
  if (!decoder.built()) {
    std::optional<Element> lazy = DecodeAt(bytes.substr(0, used));
    if (!lazy) return std::unexpected(Malformed("element does not decode"));
    tree.elements.Add(*lazy);
  }
  return used;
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
