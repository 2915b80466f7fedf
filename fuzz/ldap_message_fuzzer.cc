// The bytes a server sends, read as the client reads them: fed to the
// message reader in two pieces, one LDAPMessage after another, each decoded,
// listed as an unexpected message would be, and taken apart as an entry, a
// result and a paged-results control.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ldapclient/ber_decoder.h"
#include "ldapclient/ber_listing.h"
#include "ldapclient/entry.h"
#include "ldapclient/message_reader.h"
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
  // Fed in two pieces, cut where the first byte says, as reads cut a stream.
  size_t cut = stream.empty() ? 0 : static_cast<uint8_t>(stream[0]) % (stream.size() + 1);
  MessageReader reader;
  reader.ExpectLdapFirst();
  EntryBuffers buffers;
  if (!reader.Feed(stream.substr(0, cut))) return 0;
  bool fedAll = false;
  for (;;) {
    auto next = reader.Next(fedAll ? MessageReader::Input::kEnded : MessageReader::Input::kMayFollow);
    if (!next) break;
    if (!*next) {
      if (fedAll) fuzzing::Broken("no message and no failure at the end of input");
      if (!reader.Feed(stream.substr(cut))) return 0;
      fedAll = true;
      continue;
    }
    if (reader.messageBytes().empty()) fuzzing::Broken("a message took no bytes");
    ReadMessage(reader.message(), buffers);
  }
  return 0;
}
