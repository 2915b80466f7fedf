// The `accounts` command against a real Active Directory domain controller,
// on the domain port and on the global catalog, bound with each of Jane
// Doe's names: whole outputs compared with what the directory answers
// ldapsearch.
#include <gtest/gtest.h>

#include <algorithm>

#include "ad/expected_reports.h"
#include "fixtures/samba_ad/ad_domain.h"

namespace {

using ad_reports::ExpectedReports;
using ad_reports::kAws;
using ad_reports::kDivvy;
using testing_support::AdDomain;

constexpr char kJane[] = "jane.doe@keldor.example";
constexpr char kKim[] = "kim.hara@keldor.example";  // in another OU; holds groups on both pages
constexpr char kContact[] = "someone@partner.example";

TEST(AdAccounts, EveryReportOnBothPortsWithEachBindName) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  for (int port : testing_support::kAdPorts) {
    // The reports say the same whichever name Jane binds with.
    ExpectedReports expected(domain, port, domain.Get("AD_UPN"));
    ad_reports::ExpectReportsWithEachBindName(domain, port, {
        // More than one page of AWS SSO groups.
        {{"accounts", "-a", "-d"}, expected.AllAccounts(kAws) + expected.AllAccounts(kDivvy)},
        {{"accounts", "-e", kKim, "-a", "-d"},
         expected.PersonsAccounts(kKim, kAws) + expected.PersonsAccounts(kKim, kDivvy)},
        // memberOf as the server computes it: direct groups only, in its
        // own order, a "+" in a group name escaped in the DN.
        {{"accounts", "-e", kKim}, expected.PersonsGroups(kKim)},
        {{"accounts", "-e", kJane}, expected.PersonsGroups(kJane)},
        // The server compares addresses without regard to case.
        {{"accounts", "-e", "JANE.DOE@Keldor.Example", "-d"},
         expected.PersonsAccounts("JANE.DOE@Keldor.Example", kDivvy)},
        // A contact is found by its address and is a member, but is no user.
        {{"accounts", "-e", kContact, "-a"}, expected.PersonsAccounts(kContact, kAws)},
        {{"accounts", "-e", kContact}, expected.PersonsGroups(kContact)},
        {{"accounts", "-e", "nobody@keldor.example", "-d"}, "Not a valid email\n"},
    });
  }
}

// The same rules written out by hand for what does not depend on the
// server's order, so that the computed expectations cannot drift unseen.
TEST(AdAccounts, ComputedExpectationsAgreeWithHandWrittenOnes) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  ExpectedReports expected(domain, testing_support::kGlobalCatalogPort, domain.Get("AD_UPN"));
  EXPECT_EQ(expected.PersonsAccounts(kJane, kAws), "AWS SSO accounts under this user: \nAccount, Role: 123456789012 Admin\n");
  EXPECT_EQ(expected.PersonsAccounts("JANE.DOE@Keldor.Example", kDivvy),
            "WW DivvyCloud accounts under this user: \nAccount, Role: Admin\n");
  std::string kims = expected.PersonsAccounts(kKim, kDivvy);
  EXPECT_EQ(kims, "WW DivvyCloud accounts under this user: \nAccount, Role: Auditor\nAccount, Role: R+D\n");
  EXPECT_EQ(expected.PersonsAccounts(kContact, kAws),
            "AWS SSO accounts under this user: \nAccount, Role: 123456789012 ReadOnly\n");
  EXPECT_EQ(expected.PersonsGroups(kContact), "All accounts under this user: \nNo groups found.\n");
  // A header, the example groups and the 520 generated ones.
  std::string all = expected.AllAccounts(kAws);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1 + 4 + 520);
  std::string kimsAws = expected.PersonsAccounts(kKim, kAws);
  EXPECT_EQ(std::count(kimsAws.begin(), kimsAws.end(), '\n'), 1 + 1 + 520);
}

}  // namespace
