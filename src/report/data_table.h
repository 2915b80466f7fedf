// The reports as data: one row per fact, flat, each report with its own
// columns in a fixed order and the optional ones asked for after them. A
// column's value is read from the row as it stands (report/rows.h): this
// file decides which fields a report's rows show and under which names, the
// data renderers how they are encoded.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "report/rows.h"

namespace tessarow::report {

// The columns of each report.
enum class Table {
  kAccounts,        // every account group: kind, account, role, group
  kPersonAccounts,  // one person's account groups: person, person_dn, kind, account, role, group
  kPersonGroups,    // every group of one person: person, person_dn, group, group_dn, kind, account, role
  kMembers,         // kind, account, role, group, member_dn, name, email
};

enum class Column { kPerson, kPersonDn, kGroup, kGroupDn, kKind, kAccount, kRole, kMemberDn, kName, kEmail, kVia };

// The name a column goes by: "person_dn".
std::string_view ColumnName(Column column);

// The columns that only some runs give, each after the report's own.
struct OptionalColumns {
  bool via = false;  // the chain of groups (--nested)
};

// The value of one column of one row: missing, a text, or a list of texts.
struct Cell {
  enum class Kind { kMissing, kText, kList };
  Kind kind = Kind::kMissing;
  std::string_view text;
  std::span<const std::string_view> list;
};

class DataTable {
 public:
  DataTable(Table table, OptionalColumns optional);

  std::span<const Column> columns() const { return columns_; }

  // The row's values in the order of columns(), into `cells`.
  void Cells(const AccountRow& row, std::vector<Cell>& cells) const;
  void Cells(const MemberRow& row, std::vector<Cell>& cells) const;

 private:
  std::vector<Column> columns_;
};

}  // namespace tessarow::report
