// Where a report stands, for a sign of life while it works; the caller
// decides how it shows. Nothing by default.
#pragma once

#include <cstddef>
#include <string_view>

#include "report/rows.h"

namespace tessarow::report {

class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of the `total` members of `group`, a role group of the report on
  // `prefix`, have been looked up. Called once per member, so it must be
  // cheap; the views are valid during the call only.
  virtual void MembersLookedUp(const RoleGroup& /*group*/, std::string_view /*prefix*/, size_t /*done*/,
                               size_t /*total*/) {}
};

}  // namespace tessarow::report
