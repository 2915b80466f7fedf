// Assembles one settings value from a stream of parse events (start and end
// of lists and mappings, keys, finished values), for the event-driven readers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/value.h"

namespace tessarow::settings {

// The nested lists and mappings being built, innermost last.
class ValueBuilder {
 public:
  // Opens a list or mapping inside the current one. False when that would
  // nest deeper than kMaxNesting.
  bool OpenList();
  bool OpenMapping();

  // The key for the next value placed in the innermost open mapping.
  void SetKey(std::string key);
  bool InMapping() const { return !open_.empty() && open_.back().value.kind == Kind::kMapping; }
  bool KeyPending() const { return !open_.empty() && open_.back().hasKey; }

  // Closes the innermost list or mapping and returns it; the caller then
  // Puts it (possibly after keeping a copy).
  Value Close();

  // Places a finished value: appended to the open list, stored under the
  // pending key of the open mapping, or kept as the result at the top.
  void Put(Value value);

  // The mapping being filled by the innermost open frame (null if a list).
  Mapping* OpenMappingTarget();

  int depth() const { return static_cast<int>(open_.size()); }
  bool done() const { return open_.empty() && result_.has_value(); }
  std::optional<Value>& result() { return result_; }

 private:
  // One open list or mapping and, for a mapping, the key awaiting its value.
  struct Frame {
    Value value;
    Mapping mapping;
    std::string key;
    bool hasKey = false;
  };
  std::vector<Frame> open_;
  std::optional<Value> result_;
};

}  // namespace tessarow::settings
