/*
 * Maps each report's rows to cells. Each table has a fixed column list, with the optional via
 * column added after it. Two Cells overloads walk those columns and read the matching row field. A
 * column that a row type has no field for yields a missing cell, so every row gives exactly one
 * cell per column, in column order.
 */
#include "report/data_table.h"

#include <array>

namespace tessarow::report {
namespace {

constexpr std::array kAccountsColumns = {Column::kKind, Column::kAccount, Column::kRole, Column::kGroup};
constexpr std::array kPersonAccountsColumns = {Column::kPerson,  Column::kPersonDn, Column::kKind,
                                               Column::kAccount, Column::kRole,     Column::kGroup};
constexpr std::array kPersonGroupsColumns = {Column::kPerson, Column::kPersonDn, Column::kGroup, Column::kGroupDn,
                                             Column::kKind,   Column::kAccount,  Column::kRole};
constexpr std::array kMembersColumns = {Column::kKind,     Column::kAccount, Column::kRole, Column::kGroup,
                                        Column::kMemberDn, Column::kName,    Column::kEmail};

std::span<const Column> OwnColumns(Table table) {
  switch (table) {
    case Table::kAccounts: return kAccountsColumns;
    case Table::kPersonAccounts: return kPersonAccountsColumns;
    case Table::kPersonGroups: return kPersonGroupsColumns;
    case Table::kMembers: return kMembersColumns;
  }
  return {};
}

// Cells hold views into the row's strings and its via list, so a row must stay alive until its
// cells are written; DataRenderer writes them at once.
Cell Text(std::string_view text) { return {.kind = Cell::Kind::kText, .text = text, .list = {}}; }
// An absent optional becomes a missing cell, which JSON writes as null. A present but empty text
// stays a text cell, which JSON writes as "". CSV writes both as an empty field.
Cell Text(std::optional<std::string_view> text) { return text ? Text(*text) : Cell{}; }
Cell List(std::span<const std::string_view> list) { return {.kind = Cell::Kind::kList, .text = {}, .list = list}; }

}  // namespace

// These names serve both as the CSV header fields and as the JSON keys.
std::string_view ColumnName(Column column) {
  switch (column) {
    case Column::kPerson: return "person";
    case Column::kPersonDn: return "person_dn";
    case Column::kGroup: return "group";
    case Column::kGroupDn: return "group_dn";
    case Column::kKind: return "kind";
    case Column::kAccount: return "account";
    case Column::kRole: return "role";
    case Column::kMemberDn: return "member_dn";
    case Column::kName: return "name";
    case Column::kEmail: return "email";
    case Column::kVia: return "via";
  }
  return {};
}

// Column order is the table's own list, then via if asked for. For example, kMembers with via
// gives the seven member columns and via as the eighth.
DataTable::DataTable(Table table, OptionalColumns optional) {
  std::span<const Column> own = OwnColumns(table);
  columns_.assign(own.begin(), own.end());
  if (optional.via) columns_.push_back(Column::kVia);
}

void DataTable::Cells(const AccountRow& row, std::vector<Cell>& cells) const {
  // The buffer is cleared first so that one vector serves every row. Cells stay in step with
  // columns_ because each case pushes exactly one cell.
  cells.clear();
  for (Column column : columns_) {
    switch (column) {
      case Column::kPerson: cells.push_back(Text(row.person)); break;
      case Column::kPersonDn: cells.push_back(Text(row.personDn)); break;
      case Column::kGroup: cells.push_back(Text(row.group)); break;
      case Column::kGroupDn: cells.push_back(Text(row.groupDn)); break;
      case Column::kKind: cells.push_back(Text(row.kind)); break;
      case Column::kAccount: cells.push_back(Text(row.account)); break;
      case Column::kRole: cells.push_back(Text(row.role)); break;
      case Column::kVia: cells.push_back(List(row.via)); break;
      // Account rows have no member fields, so these columns are missing cells.
      case Column::kMemberDn:
      case Column::kName:
      case Column::kEmail: cells.emplace_back(); break;
    }
  }
}

void DataTable::Cells(const MemberRow& row, std::vector<Cell>& cells) const {
  cells.clear();
  for (Column column : columns_) {
    switch (column) {
      case Column::kGroup: cells.push_back(Text(row.group)); break;
      case Column::kKind: cells.push_back(Text(row.kind)); break;
      case Column::kAccount: cells.push_back(Text(row.account)); break;
      case Column::kRole: cells.push_back(Text(row.role)); break;
      case Column::kMemberDn: cells.push_back(Text(row.memberDn)); break;
      case Column::kName: cells.push_back(Text(row.name)); break;
      case Column::kEmail: cells.push_back(Text(row.email)); break;
      case Column::kVia: cells.push_back(List(row.via)); break;
      // Member rows lack person, person_dn and group_dn, so these columns are missing cells.
      case Column::kPerson:
      case Column::kPersonDn:
      case Column::kGroupDn: cells.emplace_back(); break;
    }
  }
}

}  // namespace tessarow::report
