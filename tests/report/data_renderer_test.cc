// The data formats' pieces: what a group name says, one row in each format,
// and the cn read from a memberOf value. Expected texts written by hand.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "ldap/dn_text.h"
#include "report/data_renderer.h"

namespace tessarow::report {
namespace {

using Text = std::optional<std::string_view>;

TEST(ParseGroupName, KindAccountAndRoleByTheBeginningOfTheName) {
  struct Case {
    std::string_view cn;
    Text kind, account;
    std::string_view role;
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
       }) {
    GroupName name = ParseGroupName(c.cn);
    EXPECT_EQ(name.kind, c.kind) << c.cn;
    EXPECT_EQ(name.account, c.account) << c.cn;
    EXPECT_EQ(name.role, c.role) << c.cn;
  }
}

TEST(DataRow, JsonObjectAndCsvRecordOfTheSameFields) {
  constexpr std::array<std::string_view, 2> kKeys = {"a", "b"};
  struct Case {
    Text first, second;
    std::string_view json, csv;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"x", std::nullopt, R"({"a":"x","b":null})", "x,"},
           {"", "y", R"({"a":"","b":"y"})", ",y"},
           {"Doe, Jane", "say \"hi\"", R"({"a":"Doe, Jane","b":"say \"hi\""})", R"("Doe, Jane","say ""hi""")"},
           {"a\\b/c", "tab\there", R"({"a":"a\\b/c","b":"tab\there"})", "a\\b/c,tab\there"},
           {"line\r\nend", "\x01\x1f\x7f",
            R"({"a":"line\r\nend","b":"\u0001\u001f)"
            "\x7f\"}",
            "\"line\r\nend\",\x01\x1f\x7f"},
           {"Zo\xC3\xAB", "\xE2\x82\xAC\xF0\x9F\x98\x80",
            "{\"a\":\"Zo\xC3\xAB\",\"b\":\"\xE2\x82\xAC\xF0\x9F\x98\x80\"}", "Zo\xC3\xAB,\xE2\x82\xAC\xF0\x9F\x98\x80"},
           // Bytes that are no UTF-8 (a Latin-1 ë, a lone continuation byte,
           // a truncated sequence) become U+FFFD each.
           {"Zo\xEB", "\x80x\xE2\x82", "{\"a\":\"Zo\xEF\xBF\xBD\",\"b\":\"\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD\"}",
            "Zo\xEF\xBF\xBD,\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD"},
       }) {
    const Field fields[] = {c.first, c.second};
    EXPECT_EQ(JsonObject(kKeys, fields), c.json);
    EXPECT_EQ(CsvRecord(fields), c.csv);
  }
}

TEST(FirstComponentValue, TheCnOfTheFirstComponentUnescaped) {
  struct Case {
    std::string_view dn;
    std::optional<std::string> cn;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"CN=Finance Readers,OU=Groups,DC=keldor", "Finance Readers"},
           {"cn=Ops Lower,ou=Groups", "Ops Lower"},
           {"CN=Doe\\, Ops Team,OU=Groups", "Doe, Ops Team"},
           {"CN=Team \\\"Blue\\\"\\, \xC3\x9Cn,OU=Groups", "Team \"Blue\", \xC3\x9Cn"},
           {"CN=R\\+D,OU=Groups", "R+D"},
           {"CN=a\\2Cb\\5c,OU=Groups", "a,b\\"},
           {"OU=Plus+CN=AWS SSO 1 Admin,OU=Groups", "AWS SSO 1 Admin"},
           {"CN=first+OU=second,DC=k", "first"},
           {"OU=Groups,CN=later", std::nullopt},
           {"uid=someone,DC=k", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(ldap::FirstComponentValue(c.dn, "cn"), c.cn) << c.dn;
  }
}

TEST(DnKey, OneTextForTheWaysOfWritingOneDn) {
  struct Case {
    std::string_view a, b;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"CN=Doe\\, Jane,OU=Users,DC=keldor", "cn=Doe\\2C Jane,ou=Users,dc=keldor"},
           {"cn=hara\\, kim,ou=users", "CN=Hara\\, Kim,OU=Users"},
           {"CN=R\\+D,OU=Groups", "cn=r\\2b\\44,ou=groups"},
           {"CN=Team \\\"Blue\\\",OU=G", "cn=team \\22blue\\22,ou=g"},
           {"CN=Zo\xC3\xAB,OU=G", "cn=zo\\c3\\ab,ou=g"},
       }) {
    EXPECT_EQ(ldap::DnKey(c.a), ldap::DnKey(c.b)) << c.a;
  }
  // An escaped separator is no separator; other letters stay other.
  EXPECT_NE(ldap::DnKey("CN=a\\,b=c"), ldap::DnKey("CN=a,b=c"));
  EXPECT_NE(ldap::DnKey("CN=a+OU=b"), ldap::DnKey("CN=a\\+OU=b"));
  EXPECT_NE(ldap::DnKey("CN=Doe,OU=Users"), ldap::DnKey("CN=Roe,OU=Users"));
}

TEST(ParseFormat, TheThreeNamesOnly) {
  EXPECT_EQ(ParseFormat("text"), Format::kText);
  EXPECT_EQ(ParseFormat("json"), Format::kJson);
  EXPECT_EQ(ParseFormat("csv"), Format::kCsv);
  for (std::string_view other : {"", "JSON", "jsonl", "csv "}) EXPECT_EQ(ParseFormat(other), std::nullopt) << other;
}

}  // namespace
}  // namespace tessarow::report
