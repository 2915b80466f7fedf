// The bytes a server sends, read as the client reads them: one LDAPMessage
// after another, each decoded, listed as an unexpected message would be, and
// taken apart as an entry, a result and a paged-results control.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ldapclient/ber_decoder.h"
#include "ldapclient/ber_listing.h"
#include "ldapclient/entry.h"
#include "ldapclient/messages.h"

namespace ldapclient = tessarow::ldapclient;

namespace {

void ReadMessage(const ldapclient::ber::Element& root, ldapclient::EntryBuffers& buffers) {
  using namespace tessarow::ldapclient;
  std::optional<ber::Element> first = ber::Child(root, 0);
  if (first) (void)ber::IntegerValue(*first);
  size_t listed = 0;
  ber::ListElements(root, [&](std::string_view) { ++listed; });
  if (listed == 0) fuzzing::Broken("a listing without the message's own line");

  std::optional<ber::Element> op = ber::Child(root, 1);
  if (!op || op->tagClass != ber::TagClass::kApplication) return;
  if (op->tag == kSearchResultEntry) {
    auto entry = ReadEntry(*op, buffers);
    if (entry) {
      for (const AttributeView& attribute : entry->attributes) {
        for (std::string_view value : attribute.values) (void)value.size();
      }
    }
    return;
  }
  (void)ExtractResult(root);
  if (std::optional<ber::Element> controls = ber::Child(root, 2)) (void)FindPagedCookie(*controls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessarow::ldapclient;
  std::string_view stream = fuzzing::AsText(data, size);
  ber::Element message;
  EntryBuffers buffers;
  while (!stream.empty()) {
    auto used = ber::DecodeElement(stream, message);
    if (!used) {
      // What the reader does with a message that has not fully arrived.
      if (used.error().IsTruncated()) (void)ber::DecodeHeader(stream);
      break;
    }
    if (*used == 0 || *used > stream.size()) fuzzing::Broken("a message took no bytes or more than it had");
    ReadMessage(message, buffers);
    stream.remove_prefix(*used);
  }
  return 0;
}
