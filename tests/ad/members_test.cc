// The `members` command against a real Active Directory domain controller,
// on the domain port and on the global catalog, bound with each of Jane
// Doe's names: whole outputs compared with what the directory answers
// ldapsearch.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ad/expected_reports.h"
#include "fixtures/samba_ad/ad_domain.h"

namespace {

using ad_reports::ExpectedReports;
using testing_support::AdDomain;

const std::string kAccount = "AWS SSO 123456789012";
const std::string kDivvyPrefix = "WW DivvyCloud ";

TEST(AdMembers, EveryReportOnBothPortsWithEachBindName) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  for (int port : testing_support::kAdPorts) {
    // The reports say the same whichever name Jane binds with.
    ExpectedReports expected(domain, port, domain.Get("AD_UPN"));
    ad_reports::ExpectReportsWithEachBindName(domain, port, {
        // Members in the server's order: people, a computer, a contact and
        // a nested group.
        {{"members", "-a", "123456789012", "-e"}, expected.Members(kAccount, true)},
        {{"members", "-a", "123456789012"}, expected.Members(kAccount, false)},
        {{"members", "-d", "-e"}, expected.Members(kDivvyPrefix, true)},
        {{"members", "-a", "300000000040", "-d"},
         expected.Members("AWS SSO 300000000040", false) + expected.Members(kDivvyPrefix, false)},
        {{"members", "-a", "999999999999"}, "No groups found.\n"},
    });
  }
}

// The lines of one role group, in any order: the server chooses the order.
std::vector<std::string> SortedMemberLines(const std::string& report, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream in(report.substr(report.find(heading + "\n") + heading.size() + 1));
  for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What sets a real domain apart, written out by hand: a computer is a user
// to the server and shows its name; a contact and a nested group are not,
// and show their DNs.
TEST(AdMembers, ComputedExpectationsAgreeWithHandWrittenOnes) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  ExpectedReports expected(domain, testing_support::kDomainPort, domain.Get("AD_UPN"));
  std::string report = expected.Members(kAccount, true);
  EXPECT_EQ(SortedMemberLines(report, "ReadOnly: "),
            (std::vector<std::string>{"BUILD01: No email",
                                      "CN=External Contact,OU=Contacts,DC=keldor,DC=example: No email",
                                      "CN=Finance Readers,OU=Groups,DC=keldor,DC=example: No email",
                                      "svc-audit: No email"}));
  EXPECT_EQ(SortedMemberLines(report, "Admin: "),
            (std::vector<std::string>{" Jane Doe: jane.doe@keldor.example", " Richard Roe: No email"}));
  EXPECT_EQ(SortedMemberLines(expected.Members(kDivvyPrefix, true), "WW DivvyCloud R+D: "),
            (std::vector<std::string>{" Kim Hara: kim.hara@keldor.example"}));
}

}  // namespace
