// The reports as data: one row per fact, flat, with the same columns in
// every format. JSON Lines: one object per row, the columns as keys in
// order, no whitespace, null where a value is missing. CSV (RFC 4180): a
// header row of the column names, then the rows, fields quoted only where
// needed, CRLF line ends, missing values empty. Both are UTF-8: a directory
// value that is not valid UTF-8 is written with U+FFFD for each byte that
// does not decode, so the output can always be parsed. A row is written
// whole, as one line of the pending output, or not at all.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/renderer.h"

namespace tessarow::report {

enum class Format { kText, kJson, kCsv };

// "text", "json" or "csv"; nothing for any other text.
std::optional<Format> ParseFormat(std::string_view name);

// The columns of each report.
enum class Table {
  kAccounts,        // every account group: kind, account, role, group
  kPersonAccounts,  // one person's account groups: person, person_dn, kind, account, role, group
  kPersonGroups,    // every group of one person: person, person_dn, group, group_dn, kind, account, role
  kMembers,         // kind, account, role, group, member_dn, name, email
};

// What a group's cn says: "AWS SSO <12 digits> <role>" is kind "aws" with
// that account; "AWS SSO <role>" is kind "aws" without one; "WW DivvyCloud
// <role>" is kind "divvycloud"; any other name is of no kind, and its role is
// the whole name. Letter case counts, as in the text report's lines.
struct GroupName {
  std::optional<std::string_view> kind;
  std::optional<std::string_view> account;
  std::string_view role;
};
GroupName ParseGroupName(std::string_view cn);

using Field = std::optional<std::string_view>;

// One encoded row, without its line end: a JSON object, or a CSV record.
std::string JsonObject(std::span<const std::string_view> keys, std::span<const Field> fields);
std::string CsvRecord(std::span<const Field> fields);

class DataRenderer final : public Renderer {
 public:
  // `nested`: every row ends with a "via" column, the groups between the
  // group and the person (JSON: an array of names; CSV: the names joined by
  // " > ").
  DataRenderer(Format format, Table table, bool nested = false) : format_(format), table_(table), nested_(nested) {}

  // The header row (CSV only); written once, before the first row.
  void Start();

  void Line(std::string_view /*line*/) override {}
  void Account(const AccountRow& row) override;
  void Member(const MemberRow& row) override;

 private:
  void Write(std::span<const Field> fields, std::span<const std::string_view> via);

  Format format_;
  Table table_;
  bool nested_;
};

}  // namespace tessarow::report
