// The data formats' pieces: what a group name says, the columns of each
// report, and one row in each format. Expected texts written by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report/csv_renderer.h"
#include "report/group_name.h"
#include "report/json_lines_renderer.h"
#include "report/line_sink.h"

namespace tessarow::report {
namespace {

using Text = std::optional<std::string_view>;

// A cn that begins with AWS SSO and a space is aws. When the next word is exactly twelve digits it
// is the account, and whatever follows one space is the role, empty if nothing does; otherwise the
// role is everything after the prefix. WW DivvyCloud and a space gives divvycloud with no account
// and keeps any further spaces in the role. Any other cn, lower-case variants included, keeps all
// of itself as the role.
TEST(ParseGroupName, KindAccountAndRoleByTheBeginningOfTheName) {
  struct Case {
    Text cn;
    Text kind, account, role;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"AWS SSO 123456789012 Admin", "aws", "123456789012", "Admin"},
           {"AWS SSO 123456789012", "aws", "123456789012", ""},
           {"AWS SSO 12345 Admin", "aws", std::nullopt, "12345 Admin"},  // not twelve digits
           {"AWS SSO 1234567890123 Admin", "aws", std::nullopt, "1234567890123 Admin"},
           {"AWS SSO 555555555555 AWS SSO 555555555555 Twice", "aws", "555555555555", "AWS SSO 555555555555 Twice"},
           {"WW DivvyCloud Auditor", "divvycloud", std::nullopt, "Auditor"},
           {"WW DivvyCloud  Reader", "divvycloud", std::nullopt, " Reader"},
           {"AWS SSOAdmins", std::nullopt, std::nullopt, "AWS SSOAdmins"},
           {"aws sso 777777777777 Lower", std::nullopt, std::nullopt, "aws sso 777777777777 Lower"},
           {"Finance Readers", std::nullopt, std::nullopt, "Finance Readers"},
           {std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // no cn: nothing to say
       }) {
    // A missing cn gives all three null, while an AWS name with nothing after the account gives an
    // empty role; the optionals keep those two apart.
    GroupName name = ParseGroupName(c.cn);
    EXPECT_EQ(name.kind, c.kind) << c.cn.value_or("(none)");
    EXPECT_EQ(name.account, c.account) << c.cn.value_or("(none)");
    EXPECT_EQ(name.role, c.role) << c.cn.value_or("(none)");
  }
}

// One member row with `first` as its group and `second` as its address, in
// each format; the other columns are missing or empty.
TEST(DataRow, TheSameValuesInJsonAndCsv) {
  struct Case {
    Text first, second;
    std::string_view jsonFirst, jsonSecond, csvFirst, csvSecond;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"x", std::nullopt, R"("x")", "null", "x", ""},
           {"", "y", R"("")", R"("y")", "", "y"},
           {"Doe, Jane", "say \"hi\"", R"("Doe, Jane")", R"("say \"hi\"")", R"("Doe, Jane")", R"("say ""hi""")"},
           {"a\\b/c", "tab\there", R"("a\\b/c")", R"("tab\there")", "a\\b/c", "tab\there"},
           {"line\r\nend", "\x01\x1f\x7f", R"("line\r\nend")", "\"\\u0001\\u001f\x7f\"", "\"line\r\nend\"",
            "\x01\x1f\x7f"},
           {"Zo\xC3\xAB", "\xE2\x82\xAC\xF0\x9F\x98\x80", "\"Zo\xC3\xAB\"", "\"\xE2\x82\xAC\xF0\x9F\x98\x80\"",
            "Zo\xC3\xAB", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
           // Bytes that are no UTF-8 (a Latin-1 ë, a lone continuation byte,
           // a truncated sequence) become U+FFFD each.
           {"Zo\xEB", "\x80x\xE2\x82", "\"Zo\xEF\xBF\xBD\"", "\"\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\"",
            "Zo\xEF\xBF\xBD", "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD"},
       }) {
    // Only group and email are set. The columns left unset render as null in JSON and empty in
    // CSV, so in CSV an empty string and a null look the same; memberDn and name are empty strings
    // and show as "" in JSON.
    const MemberRow row{.group = c.first, .memberDn = "", .name = "", .email = c.second};
    StringLines json;
    JsonLinesRenderer(json, DataTable(Table::kMembers, {})).Member(row);
    EXPECT_EQ(json.text(), R"({"kind":null,"account":null,"role":null,"group":)" + std::string(c.jsonFirst) +
                               R"(,"member_dn":"","name":"","email":)" + std::string(c.jsonSecond) + "}\n");
    StringLines csv;
    // The CSV renderer puts the member table's header line before the first row.
    CsvRenderer(csv, DataTable(Table::kMembers, {})).Member(row);
    EXPECT_EQ(csv.text(), "kind,account,role,group,member_dn,name,email\r\n,,," + std::string(c.csvFirst) + ",,," +
                              std::string(c.csvSecond) + "\r\n");
  }
}

// One account row goes through three tables. Each table picks its own columns and their order, an
// absent account is null in JSON and empty in CSV, and the via column appears only when asked for,
// and last.
TEST(DataRow, TheColumnsOfEachReportAndTheChainLast) {
  const std::string_view via[] = {"Team", "Crew, East"};
  const AccountRow account{.person = "p@k",
                           .personDn = "CN=P",
                           .group = "AWS SSO 1 Admin",
                           .groupDn = "CN=G",
                           .kind = "aws",
                           .account = std::nullopt,
                           .role = "1 Admin",
                           .via = via};
  struct Case {
    Table table;
    bool via;
    std::string csv;
    std::string json;
  };
  // For CSV, via is joined with >, which needs quotes here because of the comma in Crew, East; in
  // JSON it is an array.
  for (
      const Case& c : std::initializer_list<Case>{
          {Table::kAccounts, false, "kind,account,role,group\r\naws,,1 Admin,AWS SSO 1 Admin\r\n",
           R"({"kind":"aws","account":null,"role":"1 Admin","group":"AWS SSO 1 Admin"})"},
          {Table::kPersonAccounts, true,
           "person,person_dn,kind,account,role,group,via\r\np@k,CN=P,aws,,1 Admin,AWS SSO 1 Admin,\"Team > Crew, "
           "East\"\r\n",
           R"({"person":"p@k","person_dn":"CN=P","kind":"aws","account":null,"role":"1 Admin","group":"AWS SSO 1 Admin","via":["Team","Crew, East"]})"},
          {Table::kPersonGroups, false,
           "person,person_dn,group,group_dn,kind,account,role\r\np@k,CN=P,AWS SSO 1 Admin,CN=G,aws,,1 Admin\r\n",
           R"({"person":"p@k","person_dn":"CN=P","group":"AWS SSO 1 Admin","group_dn":"CN=G","kind":"aws","account":null,"role":"1 Admin"})"},
      }) {
    StringLines csv;
    CsvRenderer(csv, DataTable(c.table, {.via = c.via})).Account(account);
    EXPECT_EQ(csv.text(), c.csv);
    StringLines json;
    JsonLinesRenderer(json, DataTable(c.table, {.via = c.via})).Account(account);
    EXPECT_EQ(json.text(), c.json + "\n");
  }
  // A direct member with the chain asked for: an empty list.
  StringLines json;
  JsonLinesRenderer(json, DataTable(Table::kMembers, {.via = true})).Member({.memberDn = "CN=M", .name = "M"});
  EXPECT_EQ(
      json.text(),
      R"({"kind":null,"account":null,"role":null,"group":null,"member_dn":"CN=M","name":"M","email":null,"via":[]})"
      "\n");
}

TEST(DataRow, TheTextReportsPointsAreNoRows) {
  StringLines csv;
  CsvRenderer out(csv, DataTable(Table::kMembers, {}));
  out.Begin(Report::kRoleMembers, "AWS SSO 1");
  out.InputMissing();
  out.PersonUnknown();
  out.ListBegins();
  out.RoleBegins({.group = "AWS SSO 1 Admin", .groupDn = "CN=G"});
  out.RoleEnds();
  out.NoneFound();
  // None of these calls adds a line, not even NoneFound: the header is the whole output.
  EXPECT_EQ(csv.text(), "kind,account,role,group,member_dn,name,email\r\n");
}

}  // namespace
}  // namespace tessarow::report
