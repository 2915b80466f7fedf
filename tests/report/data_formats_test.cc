// The data formats end to end: the real binary against the sample slapd
// directory, its output read by Python's json and csv modules
// (support/data_rows.h) and compared with rows written by hand from the
// facts the text reports show (tests/accounts, tests/members).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/slapd/slapd_directory.h"
#include "support/data_rows.h"

namespace {

using testing_support::DataRows;
using testing_support::ProcessResult;
using testing_support::SampleDirectory;
using Rows = std::vector<std::string>;

// The first value holds an escaped comma, so the name this DN gives is Doe, Jane.
constexpr char kJaneDn[] = "CN=Doe\\, Jane,OU=Users,DC=keldor,DC=example";
constexpr char kKimDn[] = "CN=Hara\\, Kim,OU=Users,DC=keldor,DC=example";
// Parentheses, an asterisk and a backslash are all characters an LDAP search filter must escape,
// so a search by this address finds Kim only when they are escaped.
constexpr char kKimMail[] = "kim(hara)*\\x@keldor.example";

// Runs `args` with -o json and with -o csv; both must give `rows` (CSV shows
// a null as empty), nothing on standard error and exit status 0.
void ExpectRows(std::vector<std::string> args, const Rows& rows) {
  // Labels every failure below with the arguments, since the JSON and CSV checks share one call
  // site.
  SCOPED_TRACE(testing::PrintToString(args));
  // The format flag goes last so the CSV run can swap just its value.
  args.insert(args.end(), {"-o", "json"});
  // Each format is a run of its own against the sample directory, not a conversion of the other's
  // output.
  ProcessResult json = SampleDirectory().Run(args);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(DataRows("json", json.out), rows);
  args.back() = "csv";
  ProcessResult csv = SampleDirectory().Run(args);
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.status, 0);
  Rows csvRows;
  // The row is taken by value so the erasing below leaves the caller's rows untouched.
  for (std::string row : rows) {
    // Erases every <null>, six characters, and keeps the key and its separator: account=<null> |
    // role=Admin becomes account= | role=Admin.
    for (size_t at; (at = row.find("<null>")) != std::string::npos;) row.erase(at, 6);
    csvRows.push_back(row);
  }
  EXPECT_EQ(DataRows("csv", csv.out), csvRows);
}

// The accounts report's columns in their order; pass <null> for a missing value, which ExpectRows
// also blanks for CSV.
std::string AccountRow(const std::string& kind, const std::string& account, const std::string& role,
                       const std::string& group) {
  return "kind=" + kind + " | account=" + account + " | role=" + role + " | group=" + group;
}

TEST(DataFormats, EveryAccountGroupInTheTextReportsOrder) {
  // The AWS rows precede the DivvyCloud rows, and within each the listed order is the byte order
  // of the group names: ( before 1, * before 3, a space before a letter, upper case before lower.
  // After AWS SSO, anything but twelve digits stays in the role with a null account, as (1)\2,
  // 12*45 and 12345 show; the bare 555555555555 group has an empty role, not a null one.
  ExpectRows({"accounts", "-d", "-a"},
             {
                 AccountRow("aws", "<null>", "(1)\\2 Admin", "AWS SSO (1)\\2 Admin"),
                 AccountRow("aws", "<null>", "12*45 Admin", "AWS SSO 12*45 Admin"),
                 AccountRow("aws", "<null>", "12345 Admin", "AWS SSO 12345 Admin"),
                 AccountRow("aws", "123456789012", "Admin", "AWS SSO 123456789012 Admin"),
                 AccountRow("aws", "123456789012", "ReadOnly", "AWS SSO 123456789012 ReadOnly"),
                 AccountRow("aws", "210987654321", "Auditor", "AWS SSO 210987654321 Auditor"),
                 AccountRow("aws", "210987654321", "Billing", "AWS SSO 210987654321 Billing"),
                 AccountRow("aws", "210987654321", "ReadOnly", "AWS SSO 210987654321 ReadOnly"),
                 AccountRow("aws", "555555555555", "", "AWS SSO 555555555555"),
                 AccountRow("aws", "555555555555", "AWS SSO 555555555555 Twice",
                            "AWS SSO 555555555555 AWS SSO 555555555555 Twice"),
                 AccountRow("aws", "555555555555", "Admin", "AWS SSO 555555555555 Admin"),
                 // Of neither kind by its name, though the search found it.
                 AccountRow("<null>", "<null>", "AWS SSOAdmins", "AWS SSOAdmins"),
                 AccountRow("<null>", "<null>", "aws sso 777777777777 Lower", "aws sso 777777777777 Lower"),
                 AccountRow("divvycloud", "<null>", " Reader", "WW DivvyCloud  Reader"),
                 AccountRow("divvycloud", "<null>", "Admin", "WW DivvyCloud Admin"),
                 AccountRow("divvycloud", "<null>", "Auditor", "WW DivvyCloud Auditor"),
             });
}

// With -e each row gains the address as given and the DN of the entry found for it, and only the
// groups the server matched for that DN appear.
TEST(DataFormats, OnePersonsAccountGroupsFromTheServersOwnMatch) {
  const std::string jane = std::string("person=jane.doe@keldor.example | person_dn=") + kJaneDn;
  const std::string kim = std::string("person=") + kKimMail + " | person_dn=" + kKimDn;
  ExpectRows({"accounts", "-e", "jane.doe@keldor.example", "-a", "-d"},
             {
                 jane + " | kind=aws | account=123456789012 | role=Admin | group=AWS SSO 123456789012 Admin",
                 jane + " | kind=divvycloud | account=<null> | role=Admin | group=WW DivvyCloud Admin",
             });
  // The server compares DNs as LDAP defines them, without letter case: the
  // Auditor group, which lists Kim's DN in lower case and which the text
  // report's byte comparison passes over, is hers here.
  ExpectRows({"accounts", "-e", kKimMail, "-a", "-d"},
             {
                 kim + " | kind=aws | account=210987654321 | role=Auditor | group=AWS SSO 210987654321 Auditor",
                 kim + " | kind=aws | account=210987654321 | role=Billing | group=AWS SSO 210987654321 Billing",
                 kim + " | kind=divvycloud | account=<null> | role= Reader | group=WW DivvyCloud  Reader",
             });
}

// Without -a or -d every group of the person is listed with its DN. The group column is the CN
// value read from that DN with its escapes removed, so CN=Team \"Blue\"\, … gives Team "Blue", ….
// Groups of neither kind take the whole name as their role.
TEST(DataFormats, EveryGroupOfOnePersonWithNamesFromTheDns) {
  const std::string zoe =
      "person=zoe.unal@keldor.example | person_dn=CN=\xC3\x9Cnal\\, Zo\xC3\xAB+MAIL=zoe.unal@keldor.example,"
      "OU=Users,DC=keldor,DC=example";
  // Zoe's DN joins two values in its first part with +, and so does the AWS group's DN, whose name
  // still comes from the CN value though OU is written first.
  ExpectRows({"accounts", "-e", "zoe.unal@keldor.example"},
             {
                 zoe + " | group=Team \"Blue\", \xC3\x9Cn\xC3\xAF"
                       "code | group_dn=CN=Team \\\"Blue\\\"\\, "
                       "\xC3\x9Cn\xC3\xAF"
                       "code,OU=Groups,DC=keldor,DC=example | kind=<null> | account=<null> | "
                       "role=Team \"Blue\", \xC3\x9Cn\xC3\xAF"
                       "code",
                 zoe + " | group=AWS SSO 123456789012 Admin | group_dn=OU=Plus+CN=AWS SSO 123456789012 Admin,"
                       "OU=Groups,DC=keldor,DC=example | kind=aws | account=123456789012 | role=Admin",
             });
  const std::string edgar = "person=edgar.poe@keldor.example | person_dn=CN=Poe\\,Edgar,OU=Users,DC=keldor,DC=example";
  // One of Edgar's groups has its DN in lower case (cn=, ou=, dc=), and its name is read from it
  // all the same.
  ExpectRows({"accounts", "-e", "edgar.poe@keldor.example"},
             {
                 edgar + " | group=AWS SSO 555555555555 Admin | group_dn=CN=AWS SSO 555555555555 Admin,OU=Groups,"
                         "DC=keldor,DC=example | kind=aws | account=555555555555 | role=Admin",
                 edgar + " | group=Doe, Ops Team | group_dn=CN=Doe\\, Ops Team,OU=Groups,DC=keldor,DC=example | "
                         "kind=<null> | account=<null> | role=Doe, Ops Team",
                 edgar + " | group=AWS SSOAdmins | group_dn=CN=AWS SSOAdmins,OU=Groups,DC=keldor,DC=example | "
                         "kind=<null> | account=<null> | role=AWS SSOAdmins",
                 edgar + " | group=Ops Lower | group_dn=cn=Ops Lower,ou=Groups,dc=keldor,dc=example | "
                         "kind=<null> | account=<null> | role=Ops Lower",
                 edgar + " | group=AWS SSO 555555555555 AWS SSO 555555555555 Twice | group_dn=CN=AWS SSO "
                         "555555555555 AWS SSO 555555555555 Twice,OU=Groups,DC=keldor,DC=example | kind=aws | "
                         "account=555555555555 | role=AWS SSO 555555555555 Twice",
             });
}

// A member row of account 555555555555's AWS groups, the only groups the first two runs report.
std::string MemberRow(const std::string& group, const std::string& role, const std::string& dn, const std::string& name,
                      const std::string& email) {
  return "kind=aws | account=555555555555 | role=" + role + " | group=" + group + " | member_dn=" + dn +
         " | name=" + name + " | email=" + email;
}

TEST(DataFormats, MembersWithTheirDisplayNamesAndAddressesWithOrWithoutE) {
  const std::string admin = "AWS SSO 555555555555 Admin";
  const std::string twice = "AWS SSO 555555555555 AWS SSO 555555555555 Twice";
  const std::string poe = "CN=Poe\\,Edgar,OU=Users,DC=keldor,DC=example";
  // Twice comes before Admin in byte order ('W' before 'd'), and the bare AWS SSO 555555555555
  // group adds no row.
  const Rows rows = {
      MemberRow(twice, "AWS SSO 555555555555 Twice", poe, "Edgar Poe", "edgar.poe@keldor.example"),
      MemberRow(admin, "Admin", poe, "Edgar Poe", "edgar.poe@keldor.example"),
      // Two commas: the name as stored; two addresses: none shown, as in the
      // text report; members that are no user: the DN for the name.
      MemberRow(admin, "Admin", "CN=Smith\\, John\\, Jr.,OU=Users,DC=keldor,DC=example", "Smith, John, Jr.",
                "john.smith@keldor.example"),
      MemberRow(admin, "Admin", "CN=Twomail\\, Tess,OU=Users,DC=keldor,DC=example", " Tess Twomail", "<null>"),
      MemberRow(admin, "Admin", "CN=Finance Readers,OU=Groups,DC=keldor,DC=example",
                "CN=Finance Readers,OU=Groups,DC=keldor,DC=example", "<null>"),
      MemberRow(admin, "Admin", "CN=External Contact,OU=Contacts,DC=keldor,DC=example",
                "CN=External Contact,OU=Contacts,DC=keldor,DC=example", "<null>"),
      MemberRow(admin, "Admin", "CN=Gone User,OU=Users,DC=keldor,DC=example",
                "CN=Gone User,OU=Users,DC=keldor,DC=example", "<null>"),
  };
  ExpectRows({"members", "-a", "555555555555"}, rows);
  // Adding -e changes nothing here: the data formats carry the email column either way.
  ExpectRows({"members", "-a", "555555555555", "-e"}, rows);
  // The Auditor group names Kim in other letter case: one search finds her
  // entry all the same, as the text report's look-up does.
  const std::string kim = std::string(" | name= Kim Hara | email=") + kKimMail;
  // Kim's two rows differ only in member_dn, which is the DN as each group stores it, lower case
  // in Auditor; her name and email come from her one entry.
  ExpectRows({"members", "-a", "210987654321"},
             {
                 "kind=aws | account=210987654321 | role=Auditor | group=AWS SSO 210987654321 Auditor | "
                 "member_dn=cn=hara\\, kim,ou=users,dc=keldor,dc=example" +
                     kim,
                 "kind=aws | account=210987654321 | role=Billing | group=AWS SSO 210987654321 Billing | member_dn=" +
                     std::string(kKimDn) + kim,
                 "kind=aws | account=210987654321 | role=ReadOnly | group=AWS SSO 210987654321 ReadOnly | "
                 "member_dn=CN=Roe\\, Richard,OU=Users,DC=keldor,DC=example | name= Richard Roe | email=<null>",
             });
  // members -d lists every DivvyCloud group, and that kind has no account, so the account is null
  // in each row.
  ExpectRows({"members", "-d"},
             {
                 "kind=divvycloud | account=<null> | role= Reader | group=WW DivvyCloud  Reader | member_dn=" +
                     std::string(kKimDn) + " | name= Kim Hara | email=" + kKimMail,
                 "kind=divvycloud | account=<null> | role=Admin | group=WW DivvyCloud Admin | member_dn=" +
                     std::string(kJaneDn) + " | name= Jane Doe | email=jane.doe@keldor.example",
                 "kind=divvycloud | account=<null> | role=Auditor | group=WW DivvyCloud Auditor | member_dn="
                 "CN=Roe\\, Richard,OU=Users,DC=keldor,DC=example | name= Richard Roe | email=<null>",
             });
}

// With no rows JSON prints nothing at all, both for a members search with no match and for a
// person in no group, with and without -a.
TEST(DataFormats, NoRowsIsNothingOrTheHeaderAlone) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"members", "-a", "999", "-o", "json"},
                                             {"accounts", "-e", "lee.loner@keldor.example", "-o", "json"},
                                             {"accounts", "-e", "lee.loner@keldor.example", "-a", "-o", "json"}}) {
    ProcessResult result = SampleDirectory().Run(args);
    EXPECT_EQ(result.out, "") << args[0];
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  // CSV writes its header line, ended by CR LF, even when there are no rows.
  ProcessResult csv = SampleDirectory().Run({"members", "-a", "999", "-o", "csv"});
  EXPECT_EQ(csv.out, "kind,account,role,group,member_dn,name,email\r\n");
  EXPECT_EQ(csv.status, 0);
  // DataRows reports a header-only CSV as a single header: row, which keeps it apart from empty
  // output.
  EXPECT_EQ(DataRows("csv", csv.out), Rows{"header: kind,account,role,group,member_dn,name,email"});
}

// An address that matches no entry ends with status 1 and the message on standard error.
TEST(DataFormats, AnAddressNoEntryHoldsIsAnErrorWithoutRows) {
  ProcessResult json = SampleDirectory().Run({"accounts", "-e", "nobody@keldor.example", "-a", "-d", "-o", "json"});
  EXPECT_EQ(json.out, "");
  EXPECT_EQ(json.err, "Not a valid email: nobody@keldor.example\n");
  EXPECT_EQ(json.status, 1);
  // The CSV header, here the person-groups columns since neither -a nor -d is given, comes out
  // even though the look-up fails.
  ProcessResult csv = SampleDirectory().Run({"accounts", "-e", "nobody@keldor.example", "-o", "csv"});
  EXPECT_EQ(csv.out, "person,person_dn,group,group_dn,kind,account,role\r\n");
  EXPECT_EQ(csv.err, "Not a valid email: nobody@keldor.example\n");
  EXPECT_EQ(csv.status, 1);
}

TEST(DataFormats, AFailureEndsTheRunAfterWholeRows) {
  // This account may read two entries per search: the DivvyCloud search
  // fails after the rows of the account's two groups.
  ProcessResult result = SampleDirectory().Run({"members", "-a", "123456789012", "-d", "-o", "json"},
                                               {{"LDAPUSER", std::string(testing_support::kLimitedDn)}});
  // The output still parses as three rows, so no row was cut short by the failure.
  EXPECT_EQ(DataRows("json", result.out).size(), 3u);
  // The run must end as a failure with result code 4, Size Limit Exceeded.
  testing_support::ExpectFatal(result, "LDAP Result Code 4 \"Size Limit Exceeded\": ");

  // A refused bind still leaves the CSV header of the accounts table, kind to group, and ends with
  // status 1.
  ProcessResult refused = SampleDirectory().Run({"accounts", "-a", "-o", "csv"}, {{"LDAPPASS", std::string("wrong")}});
  EXPECT_EQ(refused.out, "kind,account,role,group\r\n");
  EXPECT_EQ(refused.status, 1);
}

TEST(DataFormats, WithoutAReportOrWithAnUnknownFormat) {
  // accounts with only -o and no report flag is refused with status 1 and no output.
  ProcessResult none = SampleDirectory().Run({"accounts", "-o", "json"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Please input a flag. You can run tessarow accounts -h for all valid flags. \n");
  EXPECT_EQ(none.status, 1);
  // An unknown format is refused with status 1: the message names the allowed values, and the
  // usage follows it.
  ProcessResult unknown = SampleDirectory().Run({"members", "-d", "-o", "xml"});
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(unknown.err.starts_with(
      "Error: invalid argument \"xml\" for \"-o, --output\" flag: must be text, json or csv\nUsage:\n"))
      << unknown.err;
  EXPECT_EQ(unknown.status, 1);
}

}  // namespace
