// The values a settings file holds, in the file's own types, and their text
// form as the commands see it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessarow::settings {

struct Value;
struct Mapping;
using List = std::vector<Value>;

// What kind of value a settings file gave.
enum class Kind { kNull, kText, kBool, kInt, kUint, kFloat, kList, kMapping };

// One value read from a settings file; only the field of its kind is used.
struct Value {
  Kind kind = Kind::kNull;
  std::string text;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double number = 0;
  List list;
  // Shared rather than copied: values are never changed once a reader has
  // finished them, and YAML aliases may repeat one mapping many times.
  std::shared_ptr<Mapping> mapping;

  static Value Null() { return {}; }
  static Value Text(std::string text);
  static Value Bool(bool boolean);
  static Value Int(std::int64_t integer);
  static Value Uint(std::uint64_t integer);
  static Value Float(double number);
  static Value FromList(List list);
  static Value FromMapping(Mapping mapping);
};

// Keys (lower case) to values. Keys are lower-cased on the way in so that a
// file's keys match whatever their case.
struct Mapping {
  std::map<std::string, Value, std::less<>> entries;
};

// The settings layer's one error: why a settings file, or the home directory
// to look for one in, could not be used. A file's is shown by the credential
// gate when a report cannot go on without it; the home directory's ends the
// process with the "Error:" report. A syntax error carries its place in the
// file as far as the reader knows it: the INI and properties readers give the
// line alone, the others the line and the column.
struct ReadError {
  std::string message;
  int line = 0;    // from 1; 0 when the failure has no place in the file
  int column = 0;  // from 1; 0 when only the line is known
};

// `message` at byte `offset` of `bytes`: the line counted by line feeds, the
// column in bytes from the start of that line.
ReadError ErrorAt(std::string_view bytes, size_t offset, std::string message);

// How deep lists and mappings may nest in any format; deeper input is refused
// so that no reader (or destructor) recurses without bound.
inline constexpr int kMaxNesting = 256;

// Sets `key` (lower-cased) to `value`, replacing an earlier value.
void SetEntry(Mapping& mapping, std::string_view key, Value value);

// The value under a key, following dots into nested mappings ("a.b"); null
// when absent. `key` must already be lower case.
const Value* FindEntry(const Mapping& mapping, std::string_view key);

// The text of a value as a setting: text unchanged, "true"/"false", decimal
// integers, floats by FormatFloat, empty text for null, lists and mappings.
std::string ValueText(const Value& value);

// The shortest decimal form that reads back as the same double, never with an
// exponent: the fewest significant digits, padded with zeros where the point
// lies beyond them (1e23 gives 100000000000000000000000); "+Inf", "-Inf",
// "NaN" for the special values.
std::string FormatFloat(double number);

// ASCII case mapping; settings keys and variable names are ASCII.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

}  // namespace tessarow::settings
