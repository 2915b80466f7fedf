/*
 * Tests of the Value layer. FormatFloat prints a double as the fewest significant digits that read
 * back to the same double, never with an exponent. ValueText gives the text of each Value kind,
 * and empty text for null, lists and mappings. FindEntry looks up lower-case keys, including
 * dotted paths, in a Mapping.
 */
#include "settings/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessarow::settings {
namespace {

TEST(FormatFloat, ShortestRoundTripWithoutExponent) {
  struct Case {
    double number;
    std::string text;
  };
  // 1.50 prints as "1.5" because the trailing zero adds no precision. The largest double is the 17
  // digits 17976931348623157 followed by 292 zeros, 309 digits in all. 5e-324 needs 323 zeros
  // after the point. -0.0 keeps its sign, and infinity carries an explicit plus.
  const Case cases[] = {
      {1e3, "1000"},
      {1.50, "1.5"},
      {1e-7, "0.0000001"},
      {0.1, "0.1"},
      {-2.5e-3, "-0.0025"},
      {1e21, "1000000000000000000000"},
      // Fewest significant digits, padded with zeros: not the exact binary
      // value, which would be 18446744073709551616 and 99999999999999991611392.
      {18446744073709551616.0, "18446744073709552000"},
      {1e23, "100000000000000000000000"},
      {-9223372036854775809.0, "-9223372036854776000"},
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {123456789.125, "123456789.125"},
      {0.30000000000000004, "0.30000000000000004"},
      // A power of two: the nearest decimal of 16 digits (...044) reads back
      // as another number, the next one up as this one.
      {0x1p-1017, "0." + std::string(306, '0') + "7120236347223045"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::nan(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.number), c.text) << c.text;
}

// Each text must contain no exponent letter and must read back through strtod to exactly the same
// double, including at the largest, smallest subnormal and smallest normal magnitudes.
TEST(FormatFloat, ExtremesReadBack) {
  for (double number : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                        -std::numeric_limits<double>::min()}) {
    std::string text = FormatFloat(number);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), number) << text;
  }
}

// Integers print in full even at the 64-bit extremes, text comes back with its spaces untouched,
// and booleans print as "true" and "false".
TEST(ValueText, EachKind) {
  Mapping inner;
  SetEntry(inner, "x", Value::Text("y"));
  EXPECT_EQ(ValueText(Value::Text(" spaced ")), " spaced ");
  EXPECT_EQ(ValueText(Value::Bool(true)), "true");
  EXPECT_EQ(ValueText(Value::Bool(false)), "false");
  EXPECT_EQ(ValueText(Value::Int(-42)), "-42");
  EXPECT_EQ(ValueText(Value::Int(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(ValueText(Value::Uint(18446744073709551615u)), "18446744073709551615");
  EXPECT_EQ(ValueText(Value::Float(2.5)), "2.5");
  EXPECT_EQ(ValueText(Value::Null()), "");
  EXPECT_EQ(ValueText(Value::FromList({Value::Text("a")})), "");
  EXPECT_EQ(ValueText(Value::FromMapping(std::move(inner))), "");
}

// Keys are stored lower-cased, so "ldapuser" overwrites "LDAPUSER" and the later "second" is
// found. "server.port" descends into the nested mapping, and "a.b" also finds the flat key that
// contains a dot. Descending into a text value, or looking up in upper case, gives nullptr.
TEST(FindEntry, LowerCasedKeysAndDottedPaths) {
  Mapping inner;
  SetEntry(inner, "Port", Value::Int(389));
  Mapping top;
  SetEntry(top, "LDAPUSER", Value::Text("first"));
  SetEntry(top, "ldapuser", Value::Text("second"));
  SetEntry(top, "Server", Value::FromMapping(std::move(inner)));
  SetEntry(top, "a.b", Value::Text("flat"));

  ASSERT_NE(FindEntry(top, "ldapuser"), nullptr);
  EXPECT_EQ(FindEntry(top, "ldapuser")->text, "second");
  ASSERT_NE(FindEntry(top, "server.port"), nullptr);
  EXPECT_EQ(FindEntry(top, "server.port")->integer, 389);
  ASSERT_NE(FindEntry(top, "a.b"), nullptr);
  EXPECT_EQ(FindEntry(top, "a.b")->text, "flat");
  EXPECT_EQ(FindEntry(top, "server.host"), nullptr);
  EXPECT_EQ(FindEntry(top, "ldapuser.x"), nullptr);
  EXPECT_EQ(FindEntry(top, "LDAPUSER"), nullptr);  // lookups are given lower case
}

}  // namespace
}  // namespace tessarow::settings
