// What a report hands its renderer, in the order it learns it: which report
// it is, its rows (report/rows.h), and the points of the text report that
// carry no fact of their own (the list begins, a role group begins or ends,
// nothing was found, an input is missing). A renderer words or encodes them
// and writes them to the sink it was given; the text renderer is the one
// place where the text report's wording lives, the data renderers write the
// rows alone.
#pragma once

#include <string_view>

#include "report/rows.h"

namespace tessarow::report {

// The reports, by the question each answers.
enum class Report {
  kGroups,                 // every group whose cn begins with a prefix
  kPersonsGroupsOfPrefix,  // one person's groups whose cn begins with a prefix
  kPersonsGroups,          // every group of one person, whatever its name
  kRoleMembers,            // the members of each role group whose cn begins with a prefix
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // A report begins, about the groups whose cn begins with `prefix` (empty
  // for kPersonsGroups); everything until the next Begin belongs to it.
  // `prefix` must stay valid until then.
  virtual void Begin(Report report, std::string_view prefix) = 0;
  // The report cannot run: an input it needs is empty.
  virtual void InputMissing() = 0;
  // No entry holds the address the report is about.
  virtual void PersonUnknown() = 0;
  // The rows follow (the report's search has been answered).
  virtual void ListBegins() = 0;
  virtual void Account(const AccountRow& row) = 0;
  // The rows of one role group follow, then RoleEnds.
  virtual void RoleBegins(const RoleGroup& group) = 0;
  virtual void Member(const MemberRow& row) = 0;
  virtual void RoleEnds() = 0;
  // The report found no row (kRoleMembers: no group).
  virtual void NoneFound() = 0;
};

}  // namespace tessarow::report
