// YAML settings files: libyaml's event parser (a YAML 1.1 parser) feeds a
// ValueBuilder, and the plain scalars are typed by the YAML 1.1 rules of
// yaml_scalar. Its C event API keeps iostreams out of the binary, whose
// static set-up would otherwise run on every start, TAB presses included.

#include <yaml.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/reader.h"
#include "settings/value_builder.h"
#include "settings/yaml_plain_scalar.h"

namespace tessarow::settings {
namespace {

// Thrown from the event handler to abandon the parse.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

std::string_view Chars(const yaml_char_t* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// A scalar as the parser reports it: plain and untagged, or else with its
// tag (empty when a quoted or block scalar has none).
struct Scalar {
  bool plain = false;
  std::string_view tag;
  std::string_view text;
};

// A scalar's value by its tag: a plain untagged scalar is typed by its text;
// the core tags for booleans, integers, floats and null are typed the same
// way; any other scalar is text.
Value TypedScalar(const Scalar& scalar) {
  if (scalar.plain) return ResolvePlainScalar(scalar.text);
  if (scalar.tag.starts_with(kCoreTagPrefix)) {
    std::string_view name = scalar.tag.substr(kCoreTagPrefix.size());
    if (name == "null" || name == "bool" || name == "int" || name == "float") return ResolvePlainScalar(scalar.text);
  }
  return Value::Text(std::string(scalar.text));
}

// Builds the document's value from parser events, resolving anchors and
// aliases and the "<<" merge key, within a budget of values so that nested
// aliases cannot blow up a small file.
class Handler {
 public:
  explicit Handler(size_t budget) : budget_(budget) {}

  ValueBuilder& builder() { return builder_; }

  void OnScalar(const Scalar& scalar, std::string_view anchor) {
    // A null written plainly (nothing, "~" or a null word) as a key is the
    // empty key.
    bool null = scalar.plain && ResolvePlainScalar(scalar.text).kind == Kind::kNull;
    if (AtKey()) {
      if (null) return TakeKey("", false);
      if (!anchor.empty()) anchors_[std::string(anchor)] = {TypedScalar(scalar), 1};
      Count(1);
      return TakeKey(std::string(scalar.text), scalar.plain && scalar.text == "<<");
    }
    Finish(TypedScalar(scalar), anchor, Count(1));
  }

  void OnAlias(std::string_view anchor) {
    auto it = anchors_.find(std::string(anchor));
    if (it == anchors_.end()) throw Refused("alias to an unfinished node");
    if (AtKey()) {
      const Value& key = it->second.value;
      if (key.kind == Kind::kList || key.kind == Kind::kMapping) throw Refused("complex key");
      return TakeKey(ValueText(key), false);
    }
    Finish(it->second.value, {}, Count(it->second.size));
  }

  void OnSequenceStart(std::string_view anchor) {
    if (AtKey()) throw Refused("complex key");
    Open(anchor, builder_.OpenList());
  }

  void OnMappingStart(std::string_view anchor) {
    if (AtKey()) throw Refused("complex key");
    Open(anchor, builder_.OpenMapping());
  }

  void OnEnd() { Close(); }

 private:
  // A finished anchored value and how many values it stands for.
  struct Anchored {
    Value value;
    size_t size = 0;
  };
  // What an open list or mapping needs beyond the builder's frame.
  struct OpenNode {
    std::string anchor;
    size_t firstCount = 0;  // values counted before it opened
    bool mergeKeyPending = false;
    std::vector<Value> merges;  // "<<" sources, in the order written
  };

  bool AtKey() const { return builder_.InMapping() && !builder_.KeyPending() && !open_.back().mergeKeyPending; }

  void TakeKey(std::string key, bool merge) {
    if (merge)
      open_.back().mergeKeyPending = true;
    else
      builder_.SetKey(std::move(key));
  }

  size_t Count(size_t values) {
    count_ += values;
    if (count_ > budget_) throw Refused("too many values");
    return values;
  }

  void Open(std::string_view anchor, bool opened) {
    if (!opened) throw Refused("nested too deeply");
    // An alias inside the node to its own anchor would make it contain
    // itself: until the node is finished, its anchor names nothing.
    if (!anchor.empty()) anchors_.erase(std::string(anchor));
    open_.push_back({std::string(anchor), count_, false, {}});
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
  void Finish(Value value, std::string_view anchor, size_t size) {
    if (!anchor.empty()) anchors_[std::string(anchor)] = {value, size};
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
  std::unordered_map<std::string, Anchored> anchors_;
  size_t count_ = 0;
  size_t budget_;
};

// The parser and its current event, released whatever way the parse ends.
class Parser {
 public:
  explicit Parser(std::string_view bytes) {
    if (yaml_parser_initialize(&parser_) == 0) throw std::bad_alloc();
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  ~Parser() {
    if (haveEvent_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The next event, or a refusal that says why there is none.
  const yaml_event_t& Next() {
    if (haveEvent_) yaml_event_delete(&event_);
    haveEvent_ = yaml_parser_parse(&parser_, &event_) != 0;
    if (!haveEvent_) throw Refused(Problem());
    return event_;
  }

  // `message` placed where the parser stopped: at its problem, or at the
  // start of the event a refusal of ours was about.
  ReadError Placed(std::string message) const {
    const yaml_mark_t& mark = !haveEvent_ ? ProblemMark() : event_.start_mark;
    return ReadError{std::move(message), static_cast<int>(mark.line) + 1, static_cast<int>(mark.column) + 1};
  }

 private:
  bool Unterminated() const {
    std::string_view problem = parser_.problem != nullptr ? parser_.problem : "";
    std::string_view context = parser_.context != nullptr ? parser_.context : "";
    return problem == "found unexpected end of stream" && context == "while scanning a quoted scalar";
  }

  // An unterminated quote is found at the end of the file; where it opened
  // is the place worth showing.
  const yaml_mark_t& ProblemMark() const { return Unterminated() ? parser_.context_mark : parser_.problem_mark; }

  std::string Problem() const {
    if (Unterminated()) return "unterminated quoted scalar";
    std::string_view problem = parser_.problem != nullptr ? parser_.problem : "syntax error";
    std::string_view context = parser_.context != nullptr ? parser_.context : "";
    return context.empty() ? std::string(problem) : std::string(context) + ": " + std::string(problem);
  }

  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool haveEvent_ = false;
};

}  // namespace

ReadResult ReadYaml(std::string_view bytes) {
  std::optional<Parser> parser;
  try {
    // A last line without a line end is read as if it had one, so a block
    // scalar on it ends in a line end whether the file's last byte is one or not.
    // (UTF-16 input, a byte-order mark or a NUL byte up front, is left alone:
    // an ASCII byte appended to it would be garbage.)
    const size_t size = bytes.size();
    std::string text;
    bool asciiCompatible = !(bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff") ||
                             (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')));
    if (asciiCompatible && !bytes.empty() && bytes.back() != '\n') {
      text.reserve(bytes.size() + 1);
      text.append(bytes).push_back('\n');
      bytes = text;
    }
    parser.emplace(bytes);
    // Without aliases a document holds fewer values than bytes; the slack
    // allows modest alias use while refusing exponential expansion.
    Handler handler(size + 4096);
    // Only the first document is read, and only up to the end of its top
    // node: what follows that node is not looked at.
    while (!handler.builder().done()) {
      const yaml_event_t& event = parser->Next();
      switch (event.type) {
        case YAML_STREAM_END_EVENT: return Mapping{};  // no document at all
        case YAML_SCALAR_EVENT: {
          const auto& scalar = event.data.scalar;
          handler.OnScalar({scalar.tag == nullptr && scalar.style == YAML_PLAIN_SCALAR_STYLE, Chars(scalar.tag),
                            std::string_view(reinterpret_cast<const char*>(scalar.value), scalar.length)},
                           Chars(scalar.anchor));
          break;
        }
        case YAML_ALIAS_EVENT: handler.OnAlias(Chars(event.data.alias.anchor)); break;
        case YAML_SEQUENCE_START_EVENT: handler.OnSequenceStart(Chars(event.data.sequence_start.anchor)); break;
        case YAML_MAPPING_START_EVENT: handler.OnMappingStart(Chars(event.data.mapping_start.anchor)); break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: handler.OnEnd(); break;
        default: break;
      }
    }
    std::optional<Value>& root = handler.builder().result();
    if (!root || root->kind == Kind::kNull) return Mapping{};
    if (root->kind != Kind::kMapping) return std::unexpected(ReadError{"top level is not a mapping"});
    return std::move(*root->mapping);
  } catch (const Refused& e) {
    return std::unexpected(parser ? parser->Placed(e.what()) : ReadError{e.what()});
  } catch (const std::exception& e) {
    return std::unexpected(ReadError{e.what()});
  }
}

}  // namespace tessarow::settings
