// JSON settings files: nlohmann-json's event parser feeds a ValueBuilder, so
// no intermediate document is built and nesting depth stays bounded.

#include <nlohmann/json.hpp>

#include "settings/reader.h"
#include "settings/value_builder.h"

namespace tessarow::settings {
namespace {

using Json = nlohmann::json;

// The parser's own description of a syntax error, without the prefix that
// names the exception and repeats the place ("[...] parse error at line 1,
// column 9: syntax error while parsing ..."): the place travels as numbers.
std::string Description(const nlohmann::detail::exception& e) {
  std::string_view what = e.what();
  size_t at = what.find("parse error");
  size_t colon = at == std::string_view::npos ? at : what.find(": ", at);
  return std::string(colon == std::string_view::npos ? what : what.substr(colon + 2));
}

// Receives the parser's events; returning false stops the parse.
class Handler : public nlohmann::json_sax<Json> {
 public:
  explicit Handler(std::string_view bytes) : bytes_(bytes) {}

  ValueBuilder& builder() { return builder_; }
  const ReadError& error() const { return error_; }

  bool null() override { return Put(Value::Null()); }
  bool boolean(bool value) override { return Put(Value::Bool(value)); }
  bool number_integer(number_integer_t value) override { return Put(Value::Int(value)); }
  bool number_unsigned(number_unsigned_t value) override {
    if (value <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
      return Put(Value::Int(static_cast<std::int64_t>(value)));
    return Put(Value::Uint(value));
  }
  bool number_float(number_float_t value, const string_t&) override { return Put(Value::Float(value)); }
  bool string(string_t& value) override { return Put(Value::Text(std::move(value))); }
  bool binary(binary_t&) override { return Fail("binary value"); }
  bool start_object(std::size_t) override { return builder_.OpenMapping() || Fail("nested too deeply"); }
  bool key(string_t& key) override {
    builder_.SetKey(std::move(key));
    return true;
  }
  bool end_object() override { return Put(builder_.Close()); }
  bool start_array(std::size_t) override { return builder_.OpenList() || Fail("nested too deeply"); }
  bool end_array() override { return Put(builder_.Close()); }
  // `position` counts the bytes read, the offending one included.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = ErrorAt(bytes_, position == 0 ? 0 : position - 1, Description(e));
    return false;
  }

 private:
  bool Put(Value value) {
    builder_.Put(std::move(value));
    return true;
  }
  bool Fail(std::string why) {
    error_ = ReadError{std::move(why)};
    return false;
  }

  std::string_view bytes_;
  ValueBuilder builder_;
  ReadError error_;
};

}  // namespace

ReadResult ReadJson(std::string_view bytes) {
  Handler handler(bytes);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(bytes.begin(), bytes.end(), &handler);
  } catch (const std::exception& e) {
    return std::unexpected(ReadError{e.what()});
  }
  if (!parsed) return std::unexpected(handler.error());
  std::optional<Value>& root = handler.builder().result();
  if (!root || root->kind != Kind::kMapping) return std::unexpected(ReadError{"top level is not an object"});
  return std::move(*root->mapping);
}

}  // namespace tessarow::settings
