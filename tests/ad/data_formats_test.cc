// The data formats against a real Active Directory domain controller: the
// rows, read by Python's json and csv modules (support/data_rows.h), turned
// back into the lines of the text report and compared with the text report
// computed from what the directory answers ldapsearch.
#include <gtest/gtest.h>

#include <map>

#include "ad/expected_reports.h"
#include "fixtures/samba_ad/ad_domain.h"
#include "support/data_rows.h"

namespace {

using ad_reports::ExpectedReports;
using ad_reports::kAws;
using ad_reports::kDivvy;
using testing_support::AdDomain;
using Row = std::map<std::string, std::string>;

constexpr char kKim[] = "kim.hara@keldor.example";
constexpr char kZoe[] = "zoe.unal@keldor.example";  // quotes, a comma and letters outside ASCII in the name

// The rows of one run in `format`, each as column -> value.
std::vector<Row> Rows(const AdDomain& domain, int port, std::vector<std::string> args, const std::string& format) {
  args.insert(args.end(), {"-o", format});
  testing_support::ProcessResult result = domain.Run(args, port, domain.Get("AD_UPN"));
  EXPECT_EQ(result.err, "") << format;
  EXPECT_EQ(result.status, 0) << format;
  std::vector<Row> rows;
  for (const std::string& line : testing_support::DataRows(format, result.out)) {
    if (line.starts_with("header: ")) continue;
    Row row;
    for (size_t from = 0; from <= line.size();) {
      size_t at = line.find(" | ", from);
      if (at == std::string::npos) at = line.size();
      std::string pair = line.substr(from, at - from);
      size_t equals = pair.find('=');
      row[pair.substr(0, equals)] = pair.substr(equals + 1);
      from = at + 3;
    }
    rows.push_back(row);
  }
  return rows;
}

// The text report's lines after its header, as the rows of an account
// report make them.
std::string AccountLines(const std::vector<Row>& rows, const std::string& header) {
  std::string text = header;
  for (const Row& row : rows) {
    std::string group = row.at("group");
    const std::string prefix = row.at("kind") == "aws" ? "AWS SSO " : "WW DivvyCloud ";
    EXPECT_TRUE(group.starts_with(prefix)) << group;
    text += "Account, Role: " + group.substr(prefix.size()) + "\n";
  }
  return text;
}

TEST(AdDataFormats, RowsHoldTheTextReportsFacts) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  for (int port : testing_support::kAdPorts) {
    ExpectedReports expected(domain, port, domain.Get("AD_UPN"));
    for (const std::string format : {"json", "csv"}) {
      SCOPED_TRACE(format + " on port " + std::to_string(port));
      std::vector<Row> all = Rows(domain, port, {"accounts", "-a"}, format);
      EXPECT_EQ(AccountLines(all, "All AWS SSO accounts. \n"), expected.AllAccounts(kAws));

      // One search the server answers, for each kind, with the group whose
      // name holds a "+".
      std::vector<Row> kims = Rows(domain, port, {"accounts", "-e", kKim, "-d"}, format);
      EXPECT_EQ(AccountLines(kims, "WW DivvyCloud accounts under this user: \n"),
                expected.PersonsAccounts(kKim, kDivvy));
      for (const Row& row : kims) EXPECT_EQ(row.at("person"), kKim);

      // Every group of one person: the group's name from its DN, unescaped.
      for (const char* person : {kKim, kZoe}) {
        std::string text = "All accounts under this user: \n";
        for (const Row& row : Rows(domain, port, {"accounts", "-e", person}, format)) {
          text += "Account, Role: " + row.at("group") + "\n";
        }
        std::string computed = expected.PersonsGroups(person);
        for (size_t at; (at = computed.find("\\+")) != std::string::npos;) computed.erase(at, 1);
        EXPECT_EQ(text, computed) << person;
      }

      // Members with their addresses: the heading of each group and its
      // member lines, whose names keep their quotes and letters.
      std::vector<Row> members = Rows(domain, port, {"members", "-d"}, format);
      std::string text;
      std::string group;
      for (const Row& row : members) {
        if (row.at("group") != group) {
          if (!group.empty()) text += "\n";
          group = row.at("group");
          text += group + ": \n";
        }
        std::string email = row.at("email");
        text += row.at("name") + ": " + (email == "<null>" || email.empty() ? "No email" : email) + "\n";
      }
      text += "\n";
      EXPECT_EQ(text, expected.Members("WW DivvyCloud ", true));
      EXPECT_NE(text.find("Zo\xC3\xAB \"Z\" \xC3\x9Cnal: zoe.unal@keldor.example\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
