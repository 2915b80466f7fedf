// JSON settings files: nlohmann-json's event parser feeds a ValueBuilder, so
// no intermediate document is built and nesting depth stays bounded.

#include <nlohmann/json.hpp>

#include "settings/reader.h"
#include "settings/value_builder.h"

namespace tessarow::settings {
namespace {

using Json = nlohmann::json;

// Receives the parser's events; returning false stops the parse.
class Handler : public nlohmann::json_sax<Json> {
 public:
  ValueBuilder& builder() { return builder_; }
  const std::string& error() const { return error_; }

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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return Fail(e.what());
  }

 private:
  bool Put(Value value) {
    builder_.Put(std::move(value));
    return true;
  }
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  ValueBuilder builder_;
  std::string error_;
};

}  // namespace

ReadResult ReadJson(std::string_view bytes) {
  Handler handler;
  bool parsed = false;
  try {
    parsed = Json::sax_parse(bytes.begin(), bytes.end(), &handler);
  } catch (const std::exception& e) {
    return std::unexpected(ReadError{e.what()});
  }
  if (!parsed) return std::unexpected(ReadError{handler.error()});
  std::optional<Value>& root = handler.builder().result();
  if (!root || root->kind != Kind::kMapping) return std::unexpected(ReadError{"top level is not an object"});
  return std::move(*root->mapping);
}

}  // namespace tessarow::settings
