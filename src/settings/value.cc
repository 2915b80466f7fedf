#include "settings/value.h"

#include <charconv>
#include <cmath>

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

std::string FormatFloat(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "+Inf" : "-Inf";
  // The shortest digits come from the scientific form ("d.ddde+XX"); they are
  // then laid out without an exponent. The fixed form of to_chars would not
  // do: for a large number it prints every digit of the exact binary value
  // (18446744073709551616 rather than 18446744073709552000).
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  if (ec != std::errc()) return {};
  std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  int exponent = 0;
  std::string_view exponentText = scientific.substr(e + 1);
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  std::string text;
  if (mantissa.front() == '-') {
    text.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  // The value is 0.<digits> times ten to the power of `point`.
  const int point = exponent + 1;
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

}  // namespace tessarow::settings
