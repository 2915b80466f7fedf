/*
 * Checks the HCL reader on a fixture covering comments, value kinds, heredocs, nested objects and
 * labelled blocks. Also checks an input with only a comment and a list of inputs it must refuse.
 * Nested objects and blocks flatten into dotted, lower-cased keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "entry_text.h"
#include "settings/reader.h"

namespace tessarow::settings {
namespace {

using settings_test::At;

// Numbers come back in decimal: 010 is octal and gives 8, 0x1F gives 31, and 1e23 is written out
// in full. A list gives empty text. "${...}" is kept as literal text. The indented heredoc form
// strips the common indentation. Blocks "Server" and "server" with the same label merge into
// server.primary.
TEST(HclReader, Fixture) {
  auto read = ReadHcl(R"(# hash comment
// slash comment
/* block
   comment */
LDAPUSER = "svc@keldor.example"
ldappass = "q\"uo\\te\t\u00e9\x41\101 ${var.x["k"]}"
"ldapserv" = "gc.keldor.example:3268",
port = 389
neg = -12
octal = 010
hex = 0x1F
ratio = 1.50
exp = 1e3
huge = 1e23
flag = true
list = [1, "two", {a = 1},]
heredoc = <<EOF
line one
  line two
EOF
indented = <<-EOT
    alpha
      beta
    EOT
object = { inner = "x", Other = 2 }
Server "primary" {
  host = "a"
}
server "primary" {
  port = 1
}
server "backup" { host = "b" }
)");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "ldapuser"), "svc@keldor.example");
  EXPECT_EQ(At(*read, "ldappass"), "q\"uo\\te\t\xc3\xa9" "AA ${var.x[\"k\"]}");
  EXPECT_EQ(At(*read, "ldapserv"), "gc.keldor.example:3268");
  EXPECT_EQ(At(*read, "port"), "389");
  EXPECT_EQ(At(*read, "neg"), "-12");
  EXPECT_EQ(At(*read, "octal"), "8");
  EXPECT_EQ(At(*read, "hex"), "31");
  EXPECT_EQ(At(*read, "ratio"), "1.5");
  EXPECT_EQ(At(*read, "exp"), "1000");
  EXPECT_EQ(At(*read, "huge"), "100000000000000000000000");
  EXPECT_EQ(At(*read, "flag"), "true");
  EXPECT_EQ(At(*read, "list"), "");
  EXPECT_EQ(At(*read, "heredoc"), "line one\n  line two\n");
  EXPECT_EQ(At(*read, "indented"), "alpha\n  beta\n");
  EXPECT_EQ(At(*read, "object.inner"), "x");
  EXPECT_EQ(At(*read, "object.other"), "2");
  EXPECT_EQ(At(*read, "server.primary.host"), "a");
  EXPECT_EQ(At(*read, "server.primary.port"), "1");
  EXPECT_EQ(At(*read, "server.backup.host"), "b");
}

// Comments alone give a mapping with no entries rather than a failure.
TEST(HclReader, EmptyFileIsAnEmptyMapping) {
  auto read = ReadHcl("  # nothing\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->entries.empty());
}

// Refusals include an integer past the reader's range, a number with a bare trailing dot, an
// unclosed heredoc or comment, a heredoc without a marker, and nesting 100000 brackets or 300
// braces deep.
TEST(HclReader, Refused) {
  const std::string cases[] = {
      "ldapuser = \"u\"\nthis is not hcl\n",
      "a = ",
      "a = \"unterminated\n",
      "a = \"new\nline\"\n",
      "a = \"bad \\q escape\"\n",
      "a = \"short \\u12\"\n",
      "a = bareword\n",
      "a = 1.\n",
      "a = 12abc\n",
      "a = 99999999999999999999\n",
      "a b = 1\n",
      "a = [1 2]\n",
      "a = {\n",
      "}\n",
      "a = <<EOF\nnever closed\n",
      "a = <<\nx\n\n",
      "/* unterminated comment",
      "a = 1 @\n",
      "a = " + std::string(100000, '['),
      "a = " + std::string(300, '{'),
  };
  for (const std::string& text : cases) EXPECT_FALSE(ReadHcl(text).has_value()) << text.substr(0, 40);
}

}  // namespace
}  // namespace tessarow::settings
