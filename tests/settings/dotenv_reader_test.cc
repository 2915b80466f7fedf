/*
 * Checks the dotenv reader on one fixture and on refused inputs. The fixture covers comments, an
 * export prefix, single and double quotes, escapes, a multi-line value and trailing comments. Keys
 * come back lower-cased.
 */
#include <gtest/gtest.h>

#include <string>

#include "entry_text.h"
#include "settings/reader.h"

namespace tessarow::settings {
namespace {

using settings_test::At;

TEST(DotenvReader, Fixture) {
  auto read = ReadDotenv(
      "# comment\n"
      "\n"
      "LDAPUSER=svc@keldor.example\n"
      "export LDAPPASS = ' single $X \\n '   # comment\n"
      "LDAPSERV=gc.keldor.example:3268   \r\n"
      "DOUBLE=\"a\\\"b\\\\c\\nd\\te\\$f\\zg\"\n"
      "MULTI=\"line1\n"
      "line2\"\n"
      "HASH=pass#word # trailing comment\n"
      "EMPTY=\n"
      "dotted.name-x=1\n"
      "exported=not a keyword\n");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "ldapuser"), "svc@keldor.example");
  EXPECT_EQ(At(*read, "ldappass"), " single $X \\n ");
  EXPECT_EQ(At(*read, "ldapserv"), "gc.keldor.example:3268");
  EXPECT_EQ(At(*read, "double"), "a\"b\\c\nd\te$f\\zg");
  EXPECT_EQ(At(*read, "multi"), "line1\nline2");
  EXPECT_EQ(At(*read, "hash"), "pass#word");
  EXPECT_EQ(At(*read, "empty"), "");
  EXPECT_EQ(At(*read, "dotted.name-x"), "1");
  EXPECT_EQ(At(*read, "exported"), "not a keyword");
}

// One bad line refuses the whole file, as the first case shows with a valid line before it.
TEST(DotenvReader, Refused) {
  for (const char* text : {"LDAPUSER=u\njust words\n", "=value\n", "1NAME=x\n", "NAME='unterminated\n",
                           "NAME=\"unterminated\n", "NAME='x' trailing\n", "NAME: value\n", "export\n"})
    EXPECT_FALSE(ReadDotenv(text).has_value()) << text;
}

}  // namespace
}  // namespace tessarow::settings
