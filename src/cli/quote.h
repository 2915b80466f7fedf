// The quoting used in error texts: double-quoted texts, single-quoted flag
// letters, and the word lists of diagnostics.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessarow::cli {

// `text` between double quotes, escaped so that any byte string reads back
// unambiguously: \" and \\, \a \b \t \n \v \f \r, \xNN for other controls and
// for bytes that are not valid UTF-8, \uNNNN / \UNNNNNNNN for characters that
// cannot be printed; printable characters beyond ASCII stay as they are.
std::string Quote(std::string_view text);

// One flag letter (a single byte) between single quotes, escaped like Quote
// but with \' instead of \".
std::string QuoteLetter(char letter);

// "[a b c]": the words separated by single spaces, as they are.
std::string FormatList(std::span<const std::string> words);

// "[`a` `b`]": each word between backquotes, or Quote()d when it holds a
// backquote, a control character other than tab, or a byte that is not valid
// UTF-8 (any of which would make the backquoted form unreadable).
std::string FormatTopicList(std::span<const std::string> words);

}  // namespace tessarow::cli
