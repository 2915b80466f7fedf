// The JSON, TOML and INI readers: one fixture each, typed values by the
// format's own rules, and the malformed files that must give no values.

#include <gtest/gtest.h>

#include <string>

#include "entry_text.h"
#include "settings/reader.h"

namespace tessarow::settings {
namespace {

using settings_test::At;

// Keys fold to lower case, so "Nested" and "Key" collide with their lower-case twins and the later
// value wins, as with "dup". The largest 64-bit unsigned value stays exact, one more becomes a
// double printed as 18446744073709552000, and small or large exponents are written without an
// exponent. Null and lists give empty text.
TEST(JsonReader, Fixture) {
  auto read = ReadJson(R"({
    "LDAPUSER": "svc@keldor.example",
    "ldappass": " pass word ",
    "ldapserv": "gc.keldor.example:3268",
    "count": 7, "negative": -3, "big": 18446744073709551615,
    "ratio": 1.50, "tiny": 1e-7, "huge": 18446744073709551616, "exp23": 1e23, "flag": false, "nothing": null,
    "list": [1, 2], "Nested": {"Key": "v", "key": "w"},
    "dup": "first", "dup": "second"
  })");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "ldapuser"), "svc@keldor.example");
  EXPECT_EQ(At(*read, "ldappass"), " pass word ");
  EXPECT_EQ(At(*read, "ldapserv"), "gc.keldor.example:3268");
  EXPECT_EQ(At(*read, "count"), "7");
  EXPECT_EQ(At(*read, "negative"), "-3");
  EXPECT_EQ(At(*read, "big"), "18446744073709551615");
  EXPECT_EQ(At(*read, "ratio"), "1.5");
  EXPECT_EQ(At(*read, "tiny"), "0.0000001");
  EXPECT_EQ(At(*read, "huge"), "18446744073709552000");
  EXPECT_EQ(At(*read, "exp23"), "100000000000000000000000");
  EXPECT_EQ(At(*read, "flag"), "false");
  EXPECT_EQ(At(*read, "nothing"), "");
  EXPECT_EQ(At(*read, "list"), "");
  EXPECT_EQ(At(*read, "nested.key"), "w");
  EXPECT_EQ(At(*read, "dup"), "second");
}

// A literal string keeps its backslash, hex 0x10 gives 16, a date comes back as written, and the
// section name folds to lower case.
TEST(TomlReader, Fixture) {
  auto read = ReadToml(R"(
LDAPUSER = "svc@keldor.example"
ldappass = 'C:\raw'
ldapserv = """gc.keldor.example:3268"""
port = 0x10
ratio = 2.50
exp = 1e3
huge = 1e23
flag = true
when = 1979-05-27
list = [1, 2]

[Section]
Key = "value"
)");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "ldapuser"), "svc@keldor.example");
  EXPECT_EQ(At(*read, "ldappass"), "C:\\raw");
  EXPECT_EQ(At(*read, "ldapserv"), "gc.keldor.example:3268");
  EXPECT_EQ(At(*read, "port"), "16");
  EXPECT_EQ(At(*read, "ratio"), "2.5");
  EXPECT_EQ(At(*read, "exp"), "1000");
  EXPECT_EQ(At(*read, "huge"), "100000000000000000000000");
  EXPECT_EQ(At(*read, "flag"), "true");
  EXPECT_EQ(At(*read, "when"), "1979-05-27");
  EXPECT_EQ(At(*read, "list"), "");
  EXPECT_EQ(At(*read, "section.key"), "value");
}

// Code points at the edges of the ranges that toml++ 3.3 cannot test for
// white space (the reader swaps them out around the parser), with neighbours.
const char* const kAwkwardCodePoints[] = {
    "\xc2\xa0", "\xc2\xa1", "\xc3\xa9", "\xcf\x98", "\xd0\xb6", "\xd2\x99", "\xd2\x9a",
    "\xe2\xb1\x9d", "\xe2\xb1\x9e", "\xe2\xbf\xbf", "\xe3\x80\x80", "\xe3\x80\x81", "\xe3\x81\x97",
    "\xe3\x81\x98", "\xef\xac\xa5", "\xef\xac\xa6", "\xef\xbb\xbe", "\xee\x80\x80",
};

// All the listed code points go into a quoted key, a basic string, a comment, a multi-line string
// with a line-ending backslash and a literal string. Each must come back unchanged.
TEST(TomlReader, NonAsciiTextComesBackUnchanged) {
  std::string all;
  for (const char* cp : kAwkwardCodePoints) all += cp;
  // U+E000 is where the reader's stand-ins begin: a document holding it is refused.
  all.resize(all.size() - 3);
  auto read = ReadToml("\"k" + all + "\" = \"" + all + "\" # " + all + "\nml = \"\"\"\n" + all +
                       "\\\n  x\"\"\"\nlit = '" + all + "'\n");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "k" + all), all);
  EXPECT_EQ(At(*read, "ml"), all + "x");
  EXPECT_EQ(At(*read, "lit"), all);
  // A single occurrence of the dropped code point is enough for refusal.
  EXPECT_FALSE(ReadToml("a = \"\xee\x80\x80\"\n").has_value());
}

TEST(TomlReader, NonAsciiWhereTomlWantsAsciiIsRefusedSafely) {
  // Each code point is put where TOML's grammar allows only ASCII: after a number, as a key,
  // inside a list, after a backslash, in a date and after a closed string.
  for (const char* cp : kAwkwardCodePoints) {
    const std::string c = cp;
    for (const std::string& text : {"a = 1" + c + "\n", c + " = 1\n", "a = [1, " + c + "]\n", "a = \"x\\" + c + "\"\n",
                                    "a = \"\"\"\\\n  \\  " + c + "\"\"\"\n", "h = 1979-05-27T07''[':3" + c + "2:00Z\n",
                                    "a = \"x\"" + c + "\n", "[t" + c + "]\n"}) {
      // The parse runs before the skip below, so even the two accepted code points must return
      // without crashing.
      auto read = ReadToml(text);
      if (c == "\xc2\xa0" || c == "\xe3\x80\x80") continue;  // white space to TOML's parser: may be accepted
      EXPECT_FALSE(read.has_value()) << text;
    }
  }
}

// Keys before any section land under "default". Section and key names fold to lower case, and no
// key is reachable without its section.
TEST(IniReader, KeysBelongToSectionsOnly) {
  auto read = ReadIni(
      "ldapuser = outside\n"
      "; comment\n"
      "[Server]\n"
      "LdapServ = gc.keldor.example:3268\n"
      "[credentials]\n"
      "ldappass = secret\n");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(At(*read, "ldapuser"), "<absent>");
  EXPECT_EQ(At(*read, "ldapserv"), "<absent>");
  EXPECT_EQ(At(*read, "default.ldapuser"), "outside");
  EXPECT_EQ(At(*read, "server.ldapserv"), "gc.keldor.example:3268");
  EXPECT_EQ(At(*read, "credentials.ldappass"), "secret");
}

TEST(MalformedFiles, GiveNoValuesInAnyFormat) {
  struct Case {
    Reader reader;
    const char* name;
    std::string text;
  };
  // The length is given because the literal holds NUL bytes that would otherwise end the string
  // early.
  const std::string garbage("\x00\x01\xff\xfe[{\"<<EOF\x7f", 12);
  const Case cases[] = {
      {ReadJson, "json empty", ""},
      {ReadJson, "json top-level list", "[1, 2]"},
      {ReadJson, "json top-level string", "\"x\""},
      {ReadJson, "json trailing garbage", "{\"ldapuser\": \"u\"} x"},
      {ReadJson, "json unterminated", "{\"ldapuser\": \"u\", \"ldappass\": "},
      {ReadJson, "json deep", std::string(100000, '[')},
      {ReadJson, "json deep closed", "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}"},
      {ReadJson, "json invalid utf-8", "{\"a\": \"\xff\"}"},
      {ReadToml, "toml bad line", "ldapuser = \"u\"\nnot toml at all\n"},
      {ReadToml, "toml duplicate key", "a = 1\na = 2\n"},
      {ReadToml, "toml deep", "a = " + std::string(100000, '[')},
      {ReadToml, "toml bad key character", "[&'0ux-$!??O\n"},
      {ReadToml, "toml bad inline key", "x = {&=1}\n"},
      {ReadIni, "ini line without separator", "[s]\nkey = v\njust words\n"},
      {ReadIni, "ini unclosed section", "[section\nkey = v\n"},
      {ReadIni, "ini NUL byte", std::string("[s]\nk = v\0\n", 11)},
  };
  // The deep cases refuse both unclosed and fully closed nesting, so depth alone is what fails.
  for (const Case& c : cases) EXPECT_FALSE(c.reader(c.text).has_value()) << c.name;
  // The same bytes must also be refused by the YAML, HCL and dotenv readers, which have no case of
  // their own in the list.
  for (Reader reader : {ReadJson, ReadToml, ReadIni, ReadYaml, ReadHcl, ReadDotenv})
    EXPECT_FALSE(reader(garbage).has_value());
}

}  // namespace
}  // namespace tessarow::settings
