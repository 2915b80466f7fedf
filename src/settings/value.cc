#include "settings/value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tessarow::settings {

Value Value::Text(std::string text) {
  Value v;
  v.kind = Kind::kText;
  v.text = std::move(text);
  return v;
}

Value Value::Bool(bool boolean) {
  Value v;
  v.kind = Kind::kBool;
  v.boolean = boolean;
  return v;
}

Value Value::Int(std::int64_t integer) {
  Value v;
  v.kind = Kind::kInt;
  v.integer = integer;
  return v;
}

Value Value::Uint(std::uint64_t integer) {
  Value v;
  v.kind = Kind::kUint;
  v.unsignedInteger = integer;
  return v;
}

Value Value::Float(double number) {
  Value v;
  v.kind = Kind::kFloat;
  v.number = number;
  return v;
}

Value Value::FromList(List list) {
  Value v;
  v.kind = Kind::kList;
  v.list = std::move(list);
  return v;
}

Value Value::FromMapping(Mapping mapping) {
  Value v;
  v.kind = Kind::kMapping;
  v.mapping = std::make_shared<Mapping>(std::move(mapping));
  return v;
}

void SetEntry(Mapping& mapping, std::string_view key, Value value) {
  mapping.entries.insert_or_assign(LowerAscii(key), std::move(value));
}

const Value* FindEntry(const Mapping& mapping, std::string_view key) {
  const Mapping* current = &mapping;
  while (true) {
    if (auto it = current->entries.find(key); it != current->entries.end()) return &it->second;
    size_t dot = key.find('.');
    if (dot == std::string_view::npos) return nullptr;
    auto it = current->entries.find(key.substr(0, dot));
    if (it == current->entries.end() || it->second.kind != Kind::kMapping) return nullptr;
    current = it->second.mapping.get();
    key.remove_prefix(dot + 1);
  }
}

std::string ValueText(const Value& value) {
  switch (value.kind) {
    case Kind::kText: return value.text;
    case Kind::kBool: return value.boolean ? "true" : "false";
    case Kind::kInt: return std::to_string(value.integer);
    case Kind::kUint: return std::to_string(value.unsignedInteger);
    case Kind::kFloat: return FormatFloat(value.number);
    case Kind::kNull:
    case Kind::kList:
    case Kind::kMapping: return {};
  }
  return {};
}

namespace {

// A finite, non-negative number as its decimal digits and exponent: the
// value is d.ddd times ten to the power of `exponent`.
struct Scientific {
  std::string digits;
  int exponent = 0;
};

// `number` written with `precision` significant digits, rounded to nearest.
Scientific Rounded(double number, int precision) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*e", precision - 1, number);
  Scientific out;
  const char* c = text;
  for (; *c != 'e'; ++c)
    if (*c != '.') out.digits.push_back(*c);
  out.exponent = std::atoi(c + 1);
  return out;
}

double Read(const Scientific& decimal) {
  std::string text = decimal.digits + "e" + std::to_string(decimal.exponent - static_cast<int>(decimal.digits.size()) + 1);
  return std::strtod(text.c_str(), nullptr);
}

// The decimal of as many digits one unit in the last place above (`up`) or
// below the given one.
Scientific Step(Scientific decimal, bool up) {
  std::string& digits = decimal.digits;
  size_t i = digits.size();
  while (i > 0) {
    --i;
    if (up ? digits[i] != '9' : digits[i] != '0') {
      digits[i] = static_cast<char>(digits[i] + (up ? 1 : -1));
      break;
    }
    digits[i] = up ? '0' : '9';
  }
  if (up && digits.front() == '0') {  // 9.99 became 0.00: it is 1.00 of the next power
    digits.front() = '1';
    ++decimal.exponent;
  } else if (!up && digits.front() == '0') {  // 1.00 became 0.99: it is 9.99 of the power below
    digits.front() = '9';
    --decimal.exponent;
  }
  return decimal;
}

// The fewest significant digits that read back as `number` and, of those,
// the nearest to it: what std::to_chars gives, which is not used because
// its object file names fegetround and so makes every start of the program
// load libm (about 25 k instructions of a 220 k TAB press).
Scientific Shortest(double number) {
  for (int precision = 1;; ++precision) {
    Scientific nearest = Rounded(number, precision);
    double read = Read(nearest);
    if (read == number || precision == 17) return nearest;
    // Next to a power of two the neighbouring doubles lie twice as close on
    // one side as on the other, so the nearest decimal of these many digits
    // may read back as another number while the nearest on the other side
    // of `number` reads back as it.
    Scientific other = Step(nearest, read < number);
    if (Read(other) == number) return other;
  }
}

}  // namespace

std::string FormatFloat(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "+Inf" : "-Inf";
  std::string text;
  if (std::signbit(number)) {
    text.push_back('-');
    number = -number;
  }
  // The shortest digits, then laid out without an exponent. A fixed layout
  // of all the digits would not do: for a large number it prints every digit
  // of the exact binary value (18446744073709551616 rather than
  // 18446744073709552000).
  Scientific scientific = Shortest(number);
  const std::string& digits = scientific.digits;
  // The value is 0.<digits> times ten to the power of `point`.
  const int point = scientific.exponent + 1;
  const int count = static_cast<int>(digits.size());
  if (point <= 0) {
    text += "0.";
    text.append(static_cast<size_t>(-point), '0');
    text += digits;
  } else if (point >= count) {
    text += digits;
    text.append(static_cast<size_t>(point - count), '0');
  } else {
    text.append(digits, 0, static_cast<size_t>(point));
    text.push_back('.');
    text.append(digits, static_cast<size_t>(point));
  }
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

ReadError ErrorAt(std::string_view bytes, size_t offset, std::string message) {
  offset = std::min(offset, bytes.size());
  std::string_view before = bytes.substr(0, offset);
  size_t lineStart = before.rfind('\n');
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
  return ReadError{std::move(message), line, static_cast<int>(offset - lineStart) + 1};
}

}  // namespace tessarow::settings
