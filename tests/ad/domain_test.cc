// The test domain shows, through ldapsearch alone, what sets a real Active
// Directory apart from the slapd imitation. The other AD tests rely on it:
// should a later Samba stop doing one of these, they would go on passing
// without covering it, so this test says so instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "fixtures/samba_ad/ad_domain.h"
#include "fixtures/samba_ad/directory_answers.h"

namespace {

using testing_support::AdDomain;
using testing_support::DirectoryAnswer;
using testing_support::DirectoryEntry;

const std::string kKim = "CN=Hara\\, Kim,OU=Contractors,DC=keldor,DC=example";

bool Holds(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

TEST(AdDomain, ShowsWhatTheReportsMeetOnlyInActiveDirectory) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  const std::string user = domain.Get("AD_UPN");
  auto search = [&](int port, const std::string& filter, const std::vector<std::string>& attributes) {
    return testing_support::Search(domain, port, user, filter, attributes);
  };
  for (int port : testing_support::kAdPorts) {
    SCOPED_TRACE("port " + std::to_string(port));
    // Searches from the domain root refer to the configuration partition on
    // the domain port; the global catalog sends no reference.
    DirectoryAnswer groups = search(port, "(&(objectClass=group)(cn=AWS SSO*))", {"cn", "member"});
    EXPECT_EQ(groups.references.empty(), port == testing_support::kGlobalCatalogPort);

    // Kim's account groups come on both pages of 500.
    std::set<size_t> kimsPages;
    for (const DirectoryEntry& group : groups.entries) {
      if (Holds(group.Values("member"), kKim)) kimsPages.insert(group.page);
    }
    EXPECT_EQ(groups.pages, 2u);
    EXPECT_EQ(kimsPages, (std::set<size_t>{0, 1}));

    // memberOf holds direct groups only: Finance Readers, a member of an
    // account group, does not pass that group on to Jane.
    DirectoryAnswer jane = search(port, "(mail=JANE.DOE@KELDOR.EXAMPLE)", {"memberOf"});
    ASSERT_EQ(jane.entries.size(), 1u);  // mail matched without regard to case
    std::vector<std::string> janes = jane.entries[0].Values("memberOf");
    EXPECT_TRUE(Holds(janes, "CN=Finance Readers,OU=Groups,DC=keldor,DC=example"));
    EXPECT_FALSE(Holds(janes, "CN=AWS SSO 123456789012 ReadOnly,OU=Groups,DC=keldor,DC=example"));

    // A computer is of object class user; the DN escapes a "+" and a comma.
    EXPECT_EQ(search(port, "(&(objectClass=user)(sAMAccountName=BUILD01$))", {"name"}).entries.size(), 1u);
    EXPECT_EQ(search(port, "(cn=WW DivvyCloud R+D)", {"cn"}).entries.at(0).dn,
              "CN=WW DivvyCloud R\\+D,OU=Groups,DC=keldor,DC=example");
    EXPECT_EQ(search(port, "(mail=kim.hara@keldor.example)", {"cn"}).entries.at(0).dn, kKim);
  }
}

// The ports are fixed, so a second domain controller cannot start while the
// shared one runs: its start says why and asks for a skip, not a failure.
TEST(AdDomain, ASecondDomainControllerSkipsWithTheReason) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  testing_support::TempDir parent;
  const std::string dir = parent.path() + "/second";
  testing_support::ProcessResult started = testing_support::RunProcess(
      {"bash", std::string(TESSAROW_SOURCE_DIR) + "/tests/fixtures/samba_ad/start", dir, "--owner",
       std::to_string(getpid())});
  const std::string reason = "the domain controller's fixed ports are taken by another program: 389 (pid " +
                             domain.Get("SAMBA_PID") + " samba), ";
  EXPECT_EQ(started.status, 77) << started.err;
  EXPECT_TRUE(started.out.starts_with(reason)) << started.out;
  EXPECT_EQ(testing_support::ReadFile(dir + "/skipped"), started.out);
  EXPECT_FALSE(std::filesystem::exists(dir + "/domain"));
}

}  // namespace
