// RFC 4515 filter strings: compiling them to the BER of an RFC 4511 Filter,
// and escaping outside values so they are matched literally.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// Appends the BER of the filter `text` to `out`. A failure is a directory
// error with code 201 (Filter Compile Error); `out` is then unspecified.
std::expected<void, Error> CompileFilter(std::string_view text, std::string& out);

// `value` as an assertion value: backslash, asterisk, parentheses and NUL
// become \5C \2A \28 \29 \00; every other byte stays as it is.
std::string EscapeFilterValue(std::string_view value);

}  // namespace tessarow::ldapclient
