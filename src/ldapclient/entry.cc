#include "ldapclient/entry.h"

namespace tessarow::ldapclient {

std::expected<EntryView, Error> ReadEntry(const ber::Tree& tree, const ber::Element& op, SearchBuffers& buffers) {
  auto malformed = [] { return std::unexpected(DirectoryError(kNetworkError, "ldap: malformed search result entry")); };
  const ber::Element* dn = tree.First(op);
  const ber::Element* list = dn ? tree.Next(*dn) : nullptr;
  if (!op.constructed || dn == nullptr || dn->constructed || list == nullptr || !list->constructed) return malformed();

  size_t valueCount = 0;
  for (const ber::Element* attribute = tree.First(*list); attribute; attribute = tree.Next(*attribute)) {
    const ber::Element* type = tree.First(*attribute);
    const ber::Element* values = type ? tree.Next(*type) : nullptr;
    if (!attribute->constructed || type == nullptr || type->constructed || values == nullptr || !values->constructed) {
      return malformed();
    }
    valueCount += values->childCount;
  }
  buffers.values.resize(valueCount);
  buffers.attributes.resize(list->childCount);

  std::string_view* next = buffers.values.data();
  AttributeView* view = buffers.attributes.data();
  for (const ber::Element* attribute = tree.First(*list); attribute; attribute = tree.Next(*attribute)) {
    const ber::Element* type = tree.First(*attribute);
    const ber::Element* values = tree.Next(*type);
    std::string_view* first = next;
    for (const ber::Element* value = tree.First(*values); value; value = tree.Next(*value)) {
      if (value->constructed) return malformed();
      *next++ = value->contents;
    }
    *view++ = AttributeView{type->contents, std::span<const std::string_view>(first, next)};
  }
  return EntryView{dn->contents, buffers.attributes};
}

}  // namespace tessarow::ldapclient
