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

// Whether `text` may stand in a filter: valid UTF-8 without U+FFFD.
bool IsFilterText(std::string_view text);

// The text (&(objectClass=<objectClass>)(distinguishedName=<dn>)), with `dn`
// escaped: the entry of that class with exactly that DN. `objectClass` is
// one of the tool's own names.
std::string EntryByDnText(std::string_view objectClass, std::string_view dn);

// What a search looks for: RFC 4515 text, compiled when the search starts,
// or the entry of one object class with a given DN, whose BER is built
// straight from the DN. The viewed texts must outlive the filter.
class SearchFilter {
 public:
  // Implicit: text is the usual form.
  SearchFilter(std::string_view text) : text_(text) {}  // NOLINT(google-explicit-constructor)

  // The filter of EntryByDnText(objectClass, dn), built without its text:
  // the same bytes, and the same failure for a DN that is not filter text.
  // A membership report looks up each member this way; compiling the text
  // and escaping the DN took 11 % of its instructions (callgrind, 10,000
  // look-ups).
  static SearchFilter EntryByDn(std::string_view objectClass, std::string_view dn);

  // Appends the filter's BER to `out`. A failure is a directory error with
  // code 201, as from CompileFilter; `out` is then unspecified.
  std::expected<void, Error> AppendBer(std::string& out) const;

 private:
  SearchFilter() = default;

  std::string_view text_;         // the text, unless byDn_
  std::string_view objectClass_;  // with byDn_
  std::string_view dn_;           // with byDn_
  bool byDn_ = false;
};

}  // namespace tessarow::ldapclient
