// Where a report stands, for a sign of life while it works; the caller
// decides how it shows. Nothing by default.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessarow::report {

class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of the `total` members of the group headed `role` have been
  // looked up. Called once per member, so it must be cheap; `role` is valid
  // during the call only.
  virtual void MembersLookedUp(std::string_view /*role*/, size_t /*done*/, size_t /*total*/) {}
};

}  // namespace tessarow::report
