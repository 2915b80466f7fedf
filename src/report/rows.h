// The facts of the reports, one row each. A report computes every column of
// a row from what the directory answered before it hands the row on; a
// renderer only writes it, and words nothing into it but in the text report
// (report/text_renderer.h). A column that only some runs give (the chain of
// groups with --nested) is a field of the row like any other; whether it is
// written is the data table's choice (report/data_table.h). Every view is
// valid during the call that hands the row on only.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tessarow::report {

// One group of an account report.
struct AccountRow {
  std::string_view person = {};                // the address asked about; empty in a report on every group
  std::string_view personDn = {};              // the DN the address belongs to; empty likewise
  std::optional<std::string_view> group = {};  // the group's cn as stored, when known
  std::string_view groupDn = {};
  // What the cn says (report/group_name.h); all three missing without a cn.
  std::optional<std::string_view> kind = {};
  std::optional<std::string_view> account = {};
  std::optional<std::string_view> role = {};
  // The groups between the group and the person, from the group downward;
  // empty for a direct membership.
  std::span<const std::string_view> via = {};
};

// One member of one role group of a membership report.
struct MemberRow {
  std::optional<std::string_view> group = {};  // the group's cn as stored, when it has one
  std::optional<std::string_view> kind = {};   // what the cn says (report/group_name.h)
  std::optional<std::string_view> account = {};
  std::optional<std::string_view> role = {};
  std::string_view memberDn = {};              // the member value
  std::string_view name = {};                  // the display name ("First Last"), or the DN of what is no user
  std::optional<std::string_view> email = {};  // none when the look-up gave no address
  // The groups between the role group and the member, from the role group
  // downward; empty for a direct member.
  std::span<const std::string_view> via = {};
};

// A role group of a membership report, before its members' rows.
struct RoleGroup {
  std::optional<std::string_view> group = {};  // the group's cn as stored, when it has one
  std::string_view groupDn = {};
};

}  // namespace tessarow::report
