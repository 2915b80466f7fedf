// YAML settings files: yaml-cpp's event parser feeds a ValueBuilder, and the
// plain scalars are typed by the YAML 1.1 rules of yaml_scalar.

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "settings/reader.h"
#include "settings/value_builder.h"
#include "settings/yaml_scalar.h"

namespace tessarow::settings {
namespace {

// Thrown from the event handler to abandon the parse.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// yaml-cpp takes a quoted scalar that is never closed as running to the end
// of the input. A comment line appended to the input is neutral in a valid
// document but becomes part of such a scalar, which reveals the error. The
// marker gets more trailing x's than the file ever has after it, so that no
// value of the file can be mistaken for it.
constexpr std::string_view kEndMarker = "#tessarow-end-of-input-5f1c9a";

std::string EndMarkerFor(std::string_view bytes) {
  size_t longestRun = 0;
  for (size_t at = bytes.find(kEndMarker); at != std::string_view::npos; at = bytes.find(kEndMarker, at + 1)) {
    size_t end = at + kEndMarker.size();
    size_t run = bytes.find_first_not_of('x', end);
    longestRun = std::max(longestRun, (run == std::string_view::npos ? bytes.size() : run) - end);
  }
  return std::string(kEndMarker) + std::string(longestRun + 1, 'x');
}

// A scalar's value by its tag: "?" is a plain scalar, "!" a quoted or block
// one; the core tags for booleans, integers, floats and null are typed like
// a plain scalar, any other explicit tag leaves text.
Value TypedScalar(const std::string& tag, const std::string& text) {
  if (tag == "?") return ResolvePlainScalar(text);
  if (tag.starts_with(kCoreTagPrefix)) {
    std::string_view name = std::string_view(tag).substr(kCoreTagPrefix.size());
    if (name == "null" || name == "bool" || name == "int" || name == "float") return ResolvePlainScalar(text);
  }
  return Value::Text(text);
}

// Builds the document's value from parser events, resolving anchors and
// aliases and the "<<" merge key, within a budget of values so that nested
// aliases cannot blow up a small file.
class Handler : public YAML::EventHandler {
 public:
  Handler(size_t budget, std::string endMarker) : budget_(budget), endMarker_(std::move(endMarker)) {}

  ValueBuilder& builder() { return builder_; }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override {
    if (AtKey()) return TakeKey("", false);
    Finish(Value::Null(), anchor, Count(1));
  }

  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) throw Refused("alias to an unfinished node");
    if (AtKey()) {
      const Value& key = it->second.value;
      if (key.kind == Kind::kList || key.kind == Kind::kMapping) throw Refused("complex key");
      return TakeKey(ValueText(key), false);
    }
    Finish(it->second.value, 0, Count(it->second.size));
  }

  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                const std::string& text) override {
    if (tag != "?" && text.find(endMarker_) != std::string::npos) throw Refused("unterminated quoted scalar");
    if (AtKey()) {
      if (anchor) anchors_[anchor] = {TypedScalar(tag, text), 1};
      Count(1);
      return TakeKey(text, tag == "?" && text == "<<");
    }
    Finish(TypedScalar(tag, text), anchor, Count(1));
  }

  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    if (AtKey()) throw Refused("complex key");
    Open(anchor, builder_.OpenList());
  }
  void OnSequenceEnd() override { Close(); }

  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    if (AtKey()) throw Refused("complex key");
    Open(anchor, builder_.OpenMapping());
  }
  void OnMapEnd() override { Close(); }

 private:
  // A finished anchored value and how many values it stands for.
  struct Anchored {
    Value value;
    size_t size = 0;
  };
  // What an open list or mapping needs beyond the builder's frame.
  struct OpenNode {
    YAML::anchor_t anchor = 0;
    size_t firstCount = 0;  // values counted before it opened
    bool mergeKeyPending = false;
    std::vector<Value> merges;  // "<<" sources, in the order written
  };

  bool AtKey() const { return builder_.InMapping() && !builder_.KeyPending() && !open_.back().mergeKeyPending; }

  void TakeKey(std::string key, bool merge) {
    if (merge) open_.back().mergeKeyPending = true;
    else builder_.SetKey(std::move(key));
  }

  size_t Count(size_t values) {
    count_ += values;
    if (count_ > budget_) throw Refused("too many values");
    return values;
  }

  void Open(YAML::anchor_t anchor, bool opened) {
    if (!opened) throw Refused("nested too deeply");
    open_.push_back({anchor, count_, false, {}});
    Count(1);
  }

  void Close() {
    OpenNode node = std::move(open_.back());
    open_.pop_back();
    if (Mapping* target = builder_.OpenMappingTarget()) {
      // Merged entries never replace the mapping's own keys; the first
      // source that has a key wins.
      for (const Value& source : node.merges)
        for (const auto& [key, value] : source.mapping->entries) target->entries.emplace(key, value);
    }
    Finish(builder_.Close(), node.anchor, count_ - node.firstCount);
  }

  // Places a finished value; `size` is how many values it stands for.
  void Finish(Value value, YAML::anchor_t anchor, size_t size) {
    if (anchor) anchors_[anchor] = {value, size};
    if (!open_.empty() && open_.back().mergeKeyPending) {
      OpenNode& node = open_.back();
      node.mergeKeyPending = false;
      if (value.kind == Kind::kMapping) return node.merges.push_back(std::move(value));
      if (value.kind != Kind::kList) throw Refused("merge of a non-mapping");
      for (Value& item : value.list) {
        if (item.kind != Kind::kMapping) throw Refused("merge of a non-mapping");
        node.merges.push_back(std::move(item));
      }
      return;
    }
    builder_.Put(std::move(value));
  }

  ValueBuilder builder_;
  std::vector<OpenNode> open_;
  std::unordered_map<YAML::anchor_t, Anchored> anchors_;
  size_t count_ = 0;
  size_t budget_;
  std::string endMarker_;
};

}  // namespace

ReadResult ReadYaml(std::string_view bytes) {
  try {
    std::string text(bytes);
    std::string endMarker = EndMarkerFor(bytes);
    // UTF-16 and UTF-32 files (a byte-order mark or NUL bytes up front) go
    // unmarked: ASCII bytes appended to them would be garbage.
    bool asciiCompatible = !(bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff") ||
                             (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')));
    if (asciiCompatible) {
      if (!text.empty() && text.back() != '\n') text.push_back('\n');
      text.append(endMarker);
      text.push_back('\n');
    }
    std::istringstream stream{std::move(text)};
    YAML::Parser parser(stream);
    // Without aliases a document holds fewer values than bytes; the slack
    // allows modest alias use while refusing exponential expansion.
    Handler handler(bytes.size() + 4096, endMarker);
    if (!parser.HandleNextDocument(handler)) return Mapping{};
    std::optional<Value>& root = handler.builder().result();
    if (!root || root->kind == Kind::kNull) return Mapping{};
    if (root->kind != Kind::kMapping) return std::unexpected(ReadError{"top level is not a mapping"});
    return std::move(*root->mapping);
  } catch (const std::exception& e) {
    return std::unexpected(ReadError{e.what()});
  }
}

}  // namespace tessarow::settings
