// RFC 4515 filter strings: compiling them to the BER of an RFC 4511 Filter,
// and escaping outside values so they are matched literally.
#pragma once

#include <expected>
#include <span>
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

// The text of the entries of the given classes with any of the given DNs:
// (&(objectClass=<class>)(|(distinguishedName=<dn>)...)) for one class,
// (&(|(objectClass=<class>)...)(|(distinguishedName=<dn>)...)) for more, with
// each DN escaped.
std::string EntriesByDnText(std::span<const std::string_view> objectClasses, std::span<const std::string_view> dns);

// What a search looks for: RFC 4515 text, compiled when the search starts,
// or entries of given object classes with given DNs, whose BER is built
// straight from the DNs. The viewed texts and lists must outlive the filter.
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

  // The filter of EntriesByDnText(objectClasses, dns), built without its
  // text in the same way: the same bytes, and the same failure when a DN is
  // not filter text. Entries read in bulk by DN are asked for this way, so
  // that no DN is escaped into a text only to be parsed back.
  static SearchFilter EntriesByDn(std::span<const std::string_view> objectClasses,
                                  std::span<const std::string_view> dns);

  // Appends the filter's BER to `out`. A failure is a directory error with
  // code 201, as from CompileFilter; `out` is then unspecified.
  std::expected<void, Error> AppendBer(std::string& out) const;

 private:
  SearchFilter() = default;

  enum class Form { kText, kEntryByDn, kEntriesByDn };

  Form form_ = Form::kText;
  std::string_view text_;         // kText
  std::string_view objectClass_;  // kEntryByDn
  std::string_view dn_;           // kEntryByDn
  std::span<const std::string_view> objectClasses_;  // kEntriesByDn
  std::span<const std::string_view> dns_;            // kEntriesByDn
};

}  // namespace tessarow::ldapclient
