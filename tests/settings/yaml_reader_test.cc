/*
 * Tests of ReadYaml, which turns YAML text into a Mapping or refuses it with a reason. TextOf
 * places one written scalar as the value of key "v" and returns the text At finds there, so each
 * typing case shows how one scalar is resolved and printed. The other tests cover empty documents,
 * keys lower-cased with the later duplicate winning, byte order marks and UTF-16, anchors, aliases
 * and merge keys, and documents refused outright.
 */
#include <gtest/gtest.h>

#include <string>

#include "entry_text.h"
#include "settings/reader.h"

namespace tessarow::settings {
namespace {

using settings_test::At;

// The text a setting gets from `written` as the value of a YAML key, or the
// reason when the file is refused.
std::string TextOf(const std::string& written) {
  // The written form goes on the same line as the key, so a block scalar such as "|\n  line\n"
  // still forms a valid document.
  auto read = ReadYaml("v: " + written + "\n");
  if (!read) return "<refused: " + read.error().message + ">";
  return At(*read, "v");
}

TEST(YamlTyping, PlainAndQuotedScalars) {
  struct Case {
    const char* written;
    const char* text;
  };
  // A leading 0 means octal, so 0123 = 64 + 16 + 3 = 83, while 089 is not octal and stays text.
  // Underscores are allowed after the first digit. A decimal too big for 64 bits becomes a float
  // printed in its shortest form, but hex too big for 64 bits stays text. Tags such as !!str and
  // !!int override the plain typing.
  const Case cases[] = {
      // Booleans: the YAML 1.1 words in their three spellings only.
      {"y", "true"}, {"Y", "true"}, {"yes", "true"}, {"Yes", "true"}, {"YES", "true"},
      {"on", "true"}, {"On", "true"}, {"ON", "true"}, {"true", "true"}, {"True", "true"}, {"TRUE", "true"},
      {"n", "false"}, {"N", "false"}, {"no", "false"}, {"NO", "false"}, {"off", "false"}, {"Off", "false"},
      {"false", "false"}, {"FALSE", "false"},
      {"yEs", "yEs"}, {"oN", "oN"}, {"tRUE", "tRUE"},
      // Nulls give empty text.
      {"", ""}, {"~", ""}, {"null", ""}, {"Null", ""}, {"NULL", ""}, {"nULL", "nULL"},
      // Integers.
      {"0", "0"}, {"42", "42"}, {"+42", "42"}, {"-42", "-42"}, {"-0", "0"},
      {"0123", "83"}, {"-0123", "-83"}, {"0o17", "15"}, {"0x1F", "31"}, {"0xff", "255"}, {"-0x10", "-16"},
      {"0b101", "5"}, {"1_000", "1000"}, {"0b1_0", "2"}, {"1__0_", "10"},
      {"_1", "_1"}, {"0x", "0x"}, {"0b2", "0b2"}, {"089", "089"}, {"0X1F", "0X1F"}, {"12abc", "12abc"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9223372036854775808"},    // unsigned 64-bit
      {"18446744073709551615", "18446744073709551615"},
      {"0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
      {"18446744073709551616", "18446744073709552000"},  // beyond: a float, shortest digits
      {"-9223372036854775809", "-9223372036854776000"},  // a float, shortest digits
      {"99999999999999999999999", "100000000000000000000000"},
      {"0x10000000000000000", "0x10000000000000000"},    // not decimal: text
      {"0200000000000000000000000", "0200000000000000000000000"},
      // Floats.
      {"1.5", "1.5"}, {"1.50", "1.5"}, {"1e3", "1000"}, {"1E3", "1000"}, {"-2.5E-3", "-0.0025"},
      {".5", "0.5"}, {"3.", "3"}, {"+.5", "0.5"}, {"1e-7", "0.0000001"}, {"00.5", "0.5"},
      {"1e23", "100000000000000000000000"}, {"1.8446744073709552e19", "18446744073709552000"},
      {".inf", "+Inf"}, {".Inf", "+Inf"}, {".INF", "+Inf"}, {"+.inf", "+Inf"}, {"-.inf", "-Inf"},
      {"-.INF", "-Inf"}, {".nan", "NaN"}, {".NaN", "NaN"}, {".NAN", "NaN"},
      {".iNf", ".iNf"}, {"-.nan", "-.nan"}, {".", "."}, {"1e", "1e"}, {"e3", "e3"}, {"1.2.3", "1.2.3"},
      // Dates stay as written.
      {"2001-12-14", "2001-12-14"}, {"2001-12-14t21:59:43.10-05:00", "2001-12-14t21:59:43.10-05:00"},
      // Quoted and block scalars are text, escapes resolved.
      {"\"true\"", "true"}, {"'yes'", "yes"}, {"\"0123\"", "0123"}, {"'0x1F'", "0x1F"}, {"\"~\"", "~"},
      {"\"\"", ""}, {"\" spaced \"", " spaced "}, {"'it''s'", "it's"}, {"\"a\\tb\\u00e9\"", "a\tb\xc3\xa9"},
      {"\"1.50\"", "1.50"}, {"!!str 0123", "0123"}, {"!!int 0x10", "16"}, {"|\n  line\n", "line\n"},
      // Plain text.
      {"hunter2", "hunter2"}, {"a b  c", "a b  c"}, {"ldap.example:3268", "ldap.example:3268"},
      // Values without a text form.
      {"[a, b]", ""}, {"{a: b}", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.written), c.text) << "written as: " << c.written;
}

TEST(YamlReader, EmptyOrCommentOnlyFilesHaveNoValues) {
  // A document that is only "~" is a null, which is taken as an empty mapping rather than refused.
  for (const char* text : {"", "# only a comment\n", "\n\n", "---\n", "~\n"}) {
    auto read = ReadYaml(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_TRUE(read->entries.empty()) << text;
  }
}

TEST(YamlReader, KeysLowerCasedAtEveryLevelAndLaterDuplicateWins) {
  auto read = ReadYaml(
      "LDAPUSER: first\n"
      "LdapPass: secret\n"
      "ldapuser: second\n"
      "Outer:\n"
      "  Inner: 1\n"
      "  INNER: 2\n");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "ldapuser"), "second");
  EXPECT_EQ(At(*read, "ldappass"), "secret");
  EXPECT_EQ(At(*read, "outer.inner"), "2");
}

// Two UTF-16 inputs, one for each byte order, and a UTF-8 input with a byte order mark must all
// give the same key and the same value text.
TEST(YamlReader, Utf16AndByteOrderMarks) {
  const std::string utf16le("\xff\xfe" "l\0:\0 \0\xe9\0\n\0", 12);
  const std::string utf16be("\xfe\xff" "\0l\0:\0 \0\xe9\0\n", 12);
  const std::string utf8bom = "\xef\xbb\xbfl: \xc3\xa9\n";
  for (const std::string& text : {utf16le, utf16be, utf8bom}) {
    auto read = ReadYaml(text);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(At(*read, "l"), "\xc3\xa9");
  }
}

// The merge key copies base's entries into "merged", and the mapping's own "ldapuser" wins over
// the merged one. A quoted '<<' is an ordinary key.
TEST(YamlReader, AnchorsAliasesAndMergeKeys) {
  auto read = ReadYaml(
      "base: &base {ldapserv: 'h:1', ldapuser: u}\n"
      "copy: *base\n"
      "name: &n plain\n"
      "again: *n\n"
      "merged:\n"
      "  <<: *base\n"
      "  ldapuser: own\n"
      "quoted: {'<<': x}\n");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "copy.ldapserv"), "h:1");
  EXPECT_EQ(At(*read, "again"), "plain");
  EXPECT_EQ(At(*read, "merged.ldapserv"), "h:1");
  EXPECT_EQ(At(*read, "merged.ldapuser"), "own");
  EXPECT_EQ(At(*read, "quoted.<<"), "x");
}

TEST(YamlReader, RefusedDocuments) {
  std::string deep = "a: " + std::string(300, '[') + std::string(300, ']') + "\n";
  // Each level repeats the previous one ten times: 10^12 values from a few lines.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Each letter from b to m anchors a list of ten aliases to the previous letter's list, so the
  // expanded size multiplies by ten at every step.
  for (char c = 'b'; c <= 'm'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  // Refused are: a top level that is a scalar or a sequence rather than a mapping, syntax and
  // indentation errors, complex keys, an undefined alias, a merge of a plain scalar, nesting 300
  // deep, the alias expansion above, and binary bytes.
  const std::string cases[] = {
      "just a scalar\n",
      "- a\n- b\n",
      "ldapuser: u\nldappass: p\nldapserv: s\nthis line: is: broken\n",
      "ldapuser: u\n  bad indentation: x\n",
      "ldapuser: \"unterminated\n",
      "? [complex, key]\n: value\n",
      "a: *undefined\n",
      "a: {<<: plain}\n",
      deep,
      bomb,
      std::string("\x00\xff\xfe garbage \x01", 14),
  };
  // Only the first 80 characters are shown on failure, because the deep and expanded cases are
  // long.
  for (const std::string& text : cases) EXPECT_FALSE(ReadYaml(text).has_value()) << text.substr(0, 80);
}

// A quoted scalar that is never closed is refused, wherever it stands; a
// value that holds text looking like a comment is still an ordinary value.
TEST(YamlReader, ValueHoldingTheEndOfInputCommentReadsBack) {
  // The marker is placed alone, in the middle of a value and repeated, in both quote styles. Each
  // reads back unchanged, and an unclosed quote that follows it still gets the usual refusal.
  const std::string marker = "#tessarow-end-of-input-5f1c9a";
  for (const std::string& value : {marker, "x" + marker + "xxx", marker + marker + "x"}) {
    EXPECT_EQ(TextOf("\"" + value + "\""), value);
    EXPECT_EQ(TextOf("'" + value + "'"), value);
    EXPECT_EQ(TextOf("\"" + value + "\"\nw: \"open"), "<refused: unterminated quoted scalar>");
  }
}

}  // namespace
}  // namespace tessarow::settings
