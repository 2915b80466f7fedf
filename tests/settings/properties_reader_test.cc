/*
 * Checks the properties reader on a fixture of separators, comments, continuation lines, escapes
 * and repeated keys. Also checks that comments and even backslash runs do not continue a line, and
 * which escapes and keys are refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "entry_text.h"
#include "settings/reader.h"

namespace tessarow::settings {
namespace {

using settings_test::At;

// "=", ":" or a blank can separate key from value. A later key replaces an earlier one, so
// "ldapuser" reads "later". A lone \r ends a line. An unknown escape such as \q drops its
// backslash. A surrogate pair joins into one character, while a lone high surrogate still reads
// without failure. A backslash at the very end of the file is dropped.
TEST(PropertiesReader, Fixture) {
  auto read = ReadProperties(
      "# comment\n"
      "  ! another comment \\\n"
      "LDAPUSER=svc@keldor.example\n"
      "ldappass : pa\\\\ss\\u0021 \n"
      "ldapserv gc.keldor.example:3268\n"
      "long = first \\\n"
      "       second\\\r\n"
      "\tthird\n"
      "esc\\ aped\\:key = tab\\there\\nline \\q\n"
      "unicode = \\u00e9\\uD83D\\uDE00\\uD800x\n"
      "Server.Port = 389\n"
      "server.host = h\n"
      "empty\n"
      "  = no key\n"
      "ldapuser = later\r"
      "tail = end\\");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "ldapuser"), "later");
  EXPECT_EQ(At(*read, "ldappass"), "pa\\ss! ");
  EXPECT_EQ(At(*read, "ldapserv"), "gc.keldor.example:3268");
  EXPECT_EQ(At(*read, "long"), "first secondthird") << "continuations drop the next line's leading blanks";
  EXPECT_EQ(At(*read, "esc aped:key"), "tab\there\nline q");
  EXPECT_EQ(At(*read, "unicode"), "\xc3\xa9\xf0\x9f\x98\x80\xef\xbf\xbdx");
  EXPECT_EQ(At(*read, "server.port"), "389");
  EXPECT_EQ(At(*read, "server.host"), "h");
  EXPECT_EQ(At(*read, "empty"), "");
  // A line starting with blanks and "=" gives an empty key.
  EXPECT_EQ(At(*read, ""), "no key");
  EXPECT_EQ(At(*read, "tail"), "end");
  EXPECT_EQ(At(*read, "!"), "<absent>");
}

// A comment ending in a backslash does not swallow the next line. "\\\\" at the end of a value is
// one escaped backslash, so "c" stays its own key.
TEST(PropertiesReader, CommentsDoNotContinueAndEvenBackslashesDoNot) {
  auto read = ReadProperties(
      "# a comment ending in a backslash \\\n"
      "a = 1\n"
      "b = two\\\\\n"
      "c = 3\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(At(*read, "a"), "1");
  EXPECT_EQ(At(*read, "b"), "two\\");
  EXPECT_EQ(At(*read, "c"), "3");
}

TEST(PropertiesReader, Refused) {
  // A key of 1000 dots is refused, so dotted keys have a depth limit.
  const std::string deep = std::string(1000, 'a') + std::string(1000, '.') + "=x\n";
  for (const std::string& text : {std::string("ok = 1\nbad = \\u12\n"), std::string("bad = \\uZZZZ\n"),
                                  std::string("bad\\u00 = x\n"), deep})
    EXPECT_FALSE(ReadProperties(text).has_value()) << text.substr(0, 40);
}

}  // namespace
}  // namespace tessarow::settings
