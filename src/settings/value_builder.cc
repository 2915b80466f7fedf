/*
 * Keeps a stack of open frames. Open pushes a frame, Put fills the innermost one (or sets the
 * result when none is open), and Close pops a frame so that the caller can Put it into its parent.
 */
#include "settings/value_builder.h"

namespace tessarow::settings {

bool ValueBuilder::OpenList() {
  if (depth() >= kMaxNesting) return false;
  Frame frame;
  frame.value.kind = Kind::kList;
  open_.push_back(std::move(frame));
  return true;
}

bool ValueBuilder::OpenMapping() {
  if (depth() >= kMaxNesting) return false;
  Frame frame;
  frame.value.kind = Kind::kMapping;
  open_.push_back(std::move(frame));
  return true;
}

void ValueBuilder::SetKey(std::string key) {
  open_.back().key = std::move(key);
  open_.back().hasKey = true;
}

// The pointer is into the frame stack, so it is valid only until the next Open or Close moves the
// frames.
Mapping* ValueBuilder::OpenMappingTarget() {
  if (!InMapping()) return nullptr;
  return &open_.back().mapping;
}

Value ValueBuilder::Close() {
  Frame frame = std::move(open_.back());
  open_.pop_back();
  // A mapping is filled in the frame's own Mapping and is only now moved behind the Value's shared
  // pointer.
  if (frame.value.kind == Kind::kMapping) return Value::FromMapping(std::move(frame.mapping));
  return std::move(frame.value);
}

void ValueBuilder::Put(Value value) {
  if (open_.empty()) {
    result_ = std::move(value);
    return;
  }
  Frame& top = open_.back();
  if (top.value.kind == Kind::kList) {
    top.value.list.push_back(std::move(value));
    return;
  }
  // SetEntry lower-cases the key, and a repeated key replaces the earlier value.
  SetEntry(top.mapping, top.key, std::move(value));
  top.hasKey = false;
}

}  // namespace tessarow::settings
