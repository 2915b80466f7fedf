// The filter compiler on any text, and the escaping of assertion values: an
// escaped value must compile and come back out of the BER unchanged (unless
// it is not UTF-8 or holds U+FFFD, which no filter may hold).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "fuzz/fuzz_input.h"
#include "ldapclient/ber_decoder.h"
#include "ldapclient/filter.h"

namespace {

bool IsFilterText(std::string_view text) {
  while (!text.empty()) {
    tessarow::base::Rune rune = tessarow::base::DecodeRune(text);
    if (!rune.valid || rune.value == 0xFFFD) return false;
    text.remove_prefix(rune.width);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessarow::ldapclient;
  std::string_view text = fuzzing::AsText(data, size);
  std::string out;
  if (CompileFilter(text, out)) {
    ber::Element filter;
    auto used = ber::DecodeElement(out, filter);
    if (!used || *used != out.size()) fuzzing::Broken("a compiled filter is not one whole BER element");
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
