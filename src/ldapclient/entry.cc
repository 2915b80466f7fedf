/*
 * Reads a SearchResultEntry into views over the received bytes, built in buffers the caller keeps
 * and reuses. All values of all attributes go into one flat vector, and each attribute records
 * where its values end. The spans are cut only after that vector stops growing, because a
 * push_back may reallocate and leave earlier spans pointing at freed memory.
 */
#include "ldapclient/entry.h"

namespace tessarow::ldapclient {

std::expected<EntryView, Error> ReadEntry(const ber::Element& op, EntryBuffers& buffers) {
  auto malformed = [] {
    return std::unexpected(Error::Network(Error::Kind::kMalformed, "ldap: malformed search result entry"));
  };
  // A primitive op gives empty fields, so the first NextElement fails and the entry is malformed.
  std::string_view fields = op.constructed ? op.contents : std::string_view();
  ber::Element dn;
  ber::Element list;
  // The DN must be primitive and the attribute list constructed; anything after the list is not
  // read.
  if (!ber::NextElement(&fields, &dn) || dn.constructed || !ber::NextElement(&fields, &list) || !list.constructed) {
    return malformed();
  }

  // One pass over the attributes: the values are gathered first and the
  // spans made once `values` no longer grows.
  buffers.values.clear();
  buffers.valuesEnd.clear();
  std::string_view attributes = list.contents;
  ber::Element attribute;
  buffers.attributes.clear();
  while (ber::NextElement(&attributes, &attribute)) {
    std::string_view parts = attribute.constructed ? attribute.contents : std::string_view();
    ber::Element type;
    ber::Element values;
    if (!attribute.constructed || !ber::NextElement(&parts, &type) || type.constructed ||
        !ber::NextElement(&parts, &values) || !values.constructed) {
      return malformed();
    }
    std::string_view rest = values.contents;
    ber::Element value;
    while (ber::NextElement(&rest, &value)) {
      if (value.constructed) return malformed();
      buffers.values.push_back(value.contents);
    }
    buffers.attributes.push_back(AttributeView{type.contents, {}});
    // Example: attributes with 2, 0 and 3 values leave valuesEnd as {2, 2, 5}.
    buffers.valuesEnd.push_back(buffers.values.size());
  }
  size_t from = 0;
  for (size_t i = 0; i < buffers.attributes.size(); ++i) {
    // With valuesEnd {2, 2, 5} this cuts [0,2), an empty [2,2) and [2,5).
    buffers.attributes[i].values =
        std::span<const std::string_view>(buffers.values).subspan(from, buffers.valuesEnd[i] - from);
    from = buffers.valuesEnd[i];
  }
  // The result views `buffers` and the bytes of `op`, so the next ReadEntry on the same buffers
  // overwrites it.
  return EntryView{dn.contents, buffers.attributes};
}

}  // namespace tessarow::ldapclient
