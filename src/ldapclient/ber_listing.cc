/*
 * Lists a decoded message as indented text lines, one per element, in pre-order. ListElements
 * starts List at depth 0. List names the element with TypeName, appends its count or value, emits
 * the line, then walks its children with NextElement.
 */
#include "ldapclient/ber_listing.h"

namespace tessarow::ldapclient::ber {

namespace {

// Application, context and private tags print their class and number, so context tag 3 gives
// "[3]". Universal tags print a name, or "[UNIVERSAL n]" when the tag is not listed.
std::string TypeName(const Element& element) {
  switch (element.tagClass) {
    case TagClass::kApplication:
      return "[APPLICATION " + std::to_string(element.tag) + "]";
    case TagClass::kContext:
      return "[" + std::to_string(element.tag) + "]";
    case TagClass::kPrivate:
      return "[PRIVATE " + std::to_string(element.tag) + "]";
    case TagClass::kUniversal:
      break;
  }
  switch (element.tag) {
    case kTagEndOfContents: return "END OF CONTENTS";
    case kTagBoolean: return "BOOLEAN";
    case kTagInteger: return "INTEGER";
    case kTagOctetString: return "OCTET STRING";
    case 5: return "NULL";
    case 6: return "OBJECT IDENTIFIER";
    case kTagEnumerated: return "ENUMERATED";
    case kTagUtf8String: return "UTF8String";
    case kTagSequence: return "SEQUENCE";
    case kTagSet: return "SET";
    case kTagPrintableString: return "PrintableString";
    default: return "[UNIVERSAL " + std::to_string(element.tag) + "]";
  }
}

// Quotes and backslashes get a backslash; control bytes and 0x7F become \x with two lowercase hex
// digits, so a newline prints as \x0a. Bytes from 0x80 up pass through unchanged.
std::string Quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\"";
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      text.push_back('\\');
      text.push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text.push_back(kHex[byte >> 4]);
      text.push_back(kHex[byte & 0xF]);
    } else {
      text.push_back(c);
    }
  }
  text.push_back('"');
  return text;
}

void List(const Element& element, size_t depth, const std::function<void(std::string_view)>& emit) {
  std::string line(depth * 2, ' ');
  line += TypeName(element);
  if (element.constructed) {
    size_t count = ChildCount(element);
    line += " (" + std::to_string(count) + (count == 1 ? " element)" : " elements)");
  } else if (auto value = IntegerValue(element)) {
    line += " " + std::to_string(*value);
  } else if (IsUniversal(element, kTagBoolean) && element.contents.size() == 1) {
    line += element.contents[0] != 0 ? " true" : " false";
  } else {
    line += " " + Quoted(element.contents);
  }
  emit(line);
  if (!element.constructed) return;
  std::string_view children = element.contents;
  Element child;
  while (NextElement(&children, &child)) List(child, depth + 1, emit);
}

}  // namespace

void ListElements(const Element& message, const std::function<void(std::string_view)>& emit) { List(message, 0, emit); }

std::vector<std::string> ListElements(const Element& message) {
  std::vector<std::string> lines;
  // Each line is copied into the vector, since the emitted view does not outlive the callback.
  ListElements(message, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace tessarow::ldapclient::ber
