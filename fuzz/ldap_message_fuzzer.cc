// The bytes a server sends, read as the client reads them: one LDAPMessage
// after another, each decoded, listed as an unexpected message would be, and
// taken apart as an entry, a result and a paged-results control.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ldapclient/ber_decoder.h"
#include "ldapclient/ber_listing.h"
#include "ldapclient/entry.h"
#include "ldapclient/messages.h"

namespace ldapclient = tessarow::ldapclient;

namespace {

void ReadMessage(const ldapclient::ber::Tree& tree, ldapclient::SearchBuffers& buffers) {
  using namespace tessarow::ldapclient;
  const ber::Element& root = tree[0];
  if (root.contents.size() > 0 && tree.elements.size() < 1) fuzzing::Broken("a message without its root element");
  const ber::Element* first = tree.First(root);
  if (first != nullptr) (void)ber::IntegerValue(*first);
  for (const std::string& line : ber::ListElements(tree)) (void)line;

  const ber::Element* op = tree.Child(root, 1);
  if (op == nullptr || op->tagClass != ber::TagClass::kApplication) return;
  if (op->tag == kSearchResultEntry) {
    auto entry = ReadEntry(tree, *op, buffers);
    if (entry) {
      for (const AttributeView& attribute : entry->attributes) {
        for (std::string_view value : attribute.values) (void)value.size();
      }
    }
    return;
  }
  (void)ExtractResult(tree);
  if (const ber::Element* controls = tree.Child(root, 2)) {
    std::string error;
    (void)FindPagedCookie(tree, *controls, &error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessarow::ldapclient;
  std::string_view stream = fuzzing::AsText(data, size);
  ber::Tree tree;
  SearchBuffers buffers;
  while (!stream.empty()) {
    auto used = ber::DecodeElement(stream, tree);
    if (!used) {
      // What the reader does with a message that has not fully arrived.
      if (used.error().truncated) (void)ber::DecodeHeader(stream);
      break;
    }
    if (*used == 0 || *used > stream.size()) fuzzing::Broken("a message took no bytes or more than it had");
    ReadMessage(tree, buffers);
    stream.remove_prefix(*used);
  }
  return 0;
}
