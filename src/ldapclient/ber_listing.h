// A readable listing of a decoded message, for the notice about a message
// that no request was waiting for.
#pragma once

#include <string>
#include <vector>

#include "ldapclient/ber_decoder.h"

namespace ldapclient::ber {

// One line per element in pre-order, indented two spaces per level: the
// element's type, then its value (integers in decimal, other primitives as
// quoted text with control bytes escaped) or, for constructed ones, the
// number of elements inside.
std::vector<std::string> ListElements(const Tree& tree);

}  // namespace ldapclient::ber
