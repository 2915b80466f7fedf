/*
 * Types an unquoted YAML scalar. Fixed word lists give booleans and null, then the integer and
 * float grammars are tried in turn, and anything they refuse stays text. The order matters: "y"
 * and "off" are booleans, "10" is an integer, "1e3" is a float and "08" is text.
 */
#include "settings/yaml_plain_scalar.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>

namespace tessarow::settings {
namespace {

// Words are matched exactly, case included, so "yEs" and "tRUE" stay text.
constexpr std::array<std::string_view, 11> kTrueWords = {"y",    "Y",    "yes", "Yes", "YES", "true",
                                                         "True", "TRUE", "on",  "On",  "ON"};
constexpr std::array<std::string_view, 11> kFalseWords = {"n",     "N",     "no",  "No",  "NO", "false",
                                                          "False", "FALSE", "off", "Off", "OFF"};
// The empty string is in this list, so an empty plain scalar is null.
constexpr std::array<std::string_view, 5> kNullWords = {"", "~", "null", "Null", "NULL"};

template <size_t N>
bool OneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  for (std::string_view w : words)
    if (w == word) return true;
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod needs a NUL-terminated string, which a string_view does not promise.
double ParseDouble(std::string_view text) {
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

// Integers: optional sign, then decimal, 0b, 0o, 0x or leading-0 octal digits,
// with underscores after the first digit ignored.
std::optional<Value> ResolveInteger(std::string_view plain) {
  bool negative = false;
  std::string_view body = plain;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty() || !IsDigit(body[0])) return std::nullopt;
  std::string digits;
  digits.reserve(body.size());
  // Underscores are dropped anywhere after the first digit, so "1_000" gives 1000; "_1" was
  // already refused above.
  for (char c : body)
    if (c != '_') digits.push_back(c);

  int base = 10;
  std::string_view number = digits;
  // Prefixes are lower case only, and a lone "0" stays decimal. "0x1F" gives 31 and "017" octal
  // 15. "08" fails in base 8 and ends as text. "0X1F" is read as the octal digits "X1F", fails,
  // and also ends as text.
  if (digits.size() > 1 && digits[0] == '0') {
    switch (digits[1]) {
      case 'b':
        base = 2;
        number.remove_prefix(2);
        break;
      case 'o':
        base = 8;
        number.remove_prefix(2);
        break;
      case 'x':
        base = 16;
        number.remove_prefix(2);
        break;
      default:
        base = 8;
        number.remove_prefix(1);
        break;
    }
  }
  // A bare prefix such as "0x" has no digits and is not an integer.
  if (number.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), magnitude, base);
  const char* last = number.data() + number.size();
  // Only a run of valid digits that overflows counts here; a bad digit leaves end short of last
  // and fails below.
  if (ec == std::errc::result_out_of_range && end == last) {
    // Beyond 64 bits: a decimal number becomes a float, any other form text.
    if (base != 10) return std::nullopt;
    double value = ParseDouble(number);
    return Value::Float(negative ? -value : value);
  }
  if (ec != std::errc() || end != last) return std::nullopt;

  constexpr std::uint64_t kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude <= kMaxSigned) return Value::Int(static_cast<std::int64_t>(magnitude));
    return Value::Uint(magnitude);
  }
  // Negative values reach down to the int64 minimum: "-9223372036854775808" has magnitude 2^63,
  // and 0 - magnitude wraps to the same bit pattern.
  if (magnitude <= kMaxSigned + 1) return Value::Int(static_cast<std::int64_t>(0 - magnitude));
  if (base != 10) return std::nullopt;
  return Value::Float(-static_cast<double>(magnitude));
}

// Floats: digits with a fraction, an exponent or both (".5", "3.", "1e3").
std::optional<Value> ResolveFloat(std::string_view plain) {
  // Infinity is accepted in three spellings with an optional sign; NaN takes no sign.
  for (std::string_view inf : {".inf", ".Inf", ".INF"}) {
    if (plain == inf) return Value::Float(std::numeric_limits<double>::infinity());
    if (plain.size() == inf.size() + 1 && plain.substr(1) == inf) {
      if (plain[0] == '+') return Value::Float(std::numeric_limits<double>::infinity());
      if (plain[0] == '-') return Value::Float(-std::numeric_limits<double>::infinity());
    }
  }
  if (plain == ".nan" || plain == ".NaN" || plain == ".NAN")
    return Value::Float(std::numeric_limits<double>::quiet_NaN());

  size_t i = 0;
  if (i < plain.size() && (plain[i] == '+' || plain[i] == '-')) ++i;
  size_t whole = 0, fraction = 0;
  while (i < plain.size() && IsDigit(plain[i])) ++i, ++whole;
  bool dot = i < plain.size() && plain[i] == '.';
  if (dot) {
    ++i;
    while (i < plain.size() && IsDigit(plain[i])) ++i, ++fraction;
  }
  // At least one digit is needed on either side of the point, so "." alone stays text.
  if (whole + fraction == 0) return std::nullopt;
  bool exponent = i < plain.size() && (plain[i] == 'e' || plain[i] == 'E');
  if (exponent) {
    ++i;
    if (i < plain.size() && (plain[i] == '+' || plain[i] == '-')) ++i;
    size_t digits = 0;
    while (i < plain.size() && IsDigit(plain[i])) ++i, ++digits;
    if (digits == 0) return std::nullopt;
  }
  // Plain digits were left to ResolveInteger, so a float needs a point or an exponent; "1e" and
  // "1.5x" are refused and stay text.
  if (i != plain.size() || (!dot && !exponent)) return std::nullopt;
  return Value::Float(ParseDouble(plain));
}

}  // namespace

Value ResolvePlainScalar(std::string_view plain) {
  if (OneOf(plain, kTrueWords)) return Value::Bool(true);
  if (OneOf(plain, kFalseWords)) return Value::Bool(false);
  if (OneOf(plain, kNullWords)) return Value::Null();
  if (auto integer = ResolveInteger(plain)) return *integer;
  if (auto number = ResolveFloat(plain)) return *number;
  return Value::Text(std::string(plain));
}

}  // namespace tessarow::settings
