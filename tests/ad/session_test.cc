// Binding to a real Active Directory domain controller: a refused bind ends
// tessarow with the server's own diagnostic, whichever name and port.
#include <gtest/gtest.h>

#include "fixtures/samba_ad/ad_domain.h"
#include "fixtures/samba_ad/directory_answers.h"

namespace {

using testing_support::AdDomain;
using testing_support::ProcessResult;

TEST(AdSession, ARefusedBindEndsWithTheServersDiagnostic) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  const std::string wrong = "Not-" + domain.Password();
  std::vector<std::string> users = domain.BindNames();
  users.push_back("nobody@keldor.example");
  for (int port : testing_support::kAdPorts) {
    for (const std::string& user : users) {
      std::string label = user + " on port " + std::to_string(port);
      testing_support::BindRefusal refusal = testing_support::RefusedBind(domain, port, user, wrong);
      // AD's own words for a wrong password or an unknown name.
      EXPECT_EQ(refusal.code, 49) << label;
      EXPECT_TRUE(refusal.diagnostic.starts_with("80090308: LdapErr: DSID-")) << refusal.diagnostic;
      EXPECT_NE(refusal.diagnostic.find(", data 52e,"), std::string::npos) << refusal.diagnostic;

      testing_support::ProcessOptions options = domain.Options(port, user);
      options.env["LDAPPASS"] = wrong;
      ProcessResult result = testing_support::RunTessarow({"accounts", "-a"}, options);
      EXPECT_EQ(result.out, "\n") << label;
      testing_support::ExpectFatal(result, "LDAP Result Code 49 \"Invalid Credentials\": " + refusal.diagnostic);
      EXPECT_EQ(result.err.find(wrong), std::string::npos) << label;
    }
  }
}

}  // namespace
