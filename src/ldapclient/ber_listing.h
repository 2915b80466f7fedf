// A readable listing of a decoded message, for the notice about a message
// that no request was waiting for.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ldapclient/ber_decoder.h"

namespace tessarow::ldapclient::ber {

// One line per element of `message` (an element DecodeElement accepted) in
// pre-order, indented two spaces per level: the element's type, then its
// value (integers in decimal, other primitives as quoted text with control
// bytes escaped) or, for constructed ones, the number of elements inside.
// Each line is handed to `emit` as soon as it is formed, and the elements are
// read one at a time and not kept, so a huge message is listed in little
// memory.
void ListElements(const Element& message, const std::function<void(std::string_view)>& emit);

// The same lines, collected.
std::vector<std::string> ListElements(const Element& message);

}  // namespace tessarow::ldapclient::ber
