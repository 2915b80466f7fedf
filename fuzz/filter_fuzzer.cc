// The filter compiler on any text, and the escaping of assertion values: an
// escaped value must compile and come back out of the BER unchanged (unless
// it is not UTF-8 or holds U+FFFD, which no filter may hold). A look-up by DN
// built without text must give what compiling its text gives, bytes or error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ldapclient/ber_decoder.h"
#include "ldapclient/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessarow::ldapclient;
  std::string_view text = fuzzing::AsText(data, size);
  std::string out;
  if (CompileFilter(text, out)) {
    ber::Element filter;
    auto used = ber::DecodeElement(out, filter);
    if (!used || *used != out.size()) fuzzing::Broken("a compiled filter is not one whole BER element");
  }

  std::string direct, viaText;
  auto built = SearchFilter::EntryByDn("user", text).AppendBer(direct);
  auto fromText = CompileFilter(EntryByDnText("user", text), viaText);
  if (built.has_value() != fromText.has_value()) fuzzing::Broken("a look-up by DN and its text disagree on failing");
  if (built ? direct != viaText : built.error().Text() != fromText.error().Text()) {
    fuzzing::Broken("a look-up by DN differs from its compiled text");
  }

  if (!IsFilterText(text)) return 0;
  // equalityMatch [3] { attributeDesc, assertionValue }
  std::string compiled;
  if (!CompileFilter("(cn=" + EscapeFilterValue(text) + ")", compiled)) fuzzing::Broken("an escaped value does not compile");
  ber::Element equality;
  auto used = ber::DecodeElement(compiled, equality);
  if (!used) fuzzing::Broken("an escaped value's filter does not decode");
  std::optional<ber::Element> value = ber::Child(equality, 1);
  if (!value || value->contents != text) fuzzing::Broken("an escaped value does not read back unchanged");
  return 0;
}
