// Binding to a real Active Directory domain controller: a refused bind ends
// tessarow with the server's own diagnostic, whichever name and port; and
// every form of server address, TLS from the first byte on its ldaps ports.
#include <gtest/gtest.h>

#include "ad/expected_reports.h"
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

// The domain controller speaks TLS from the first byte on 636 (the domain)
// and 3269 (the global catalog): the ldaps forms reach them, with the
// default port when none is given, and report what StartTLS on 389 and 3268
// reports. The plain form on a TLS port is told what the port speaks.
TEST(AdSession, EveryServerFormOnTheDomainAndGlobalCatalogPorts) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  struct Case {
    std::string server;
    int startTlsPort;  // the port with the same data over StartTLS
  };
  const Case cases[] = {
      {"ldaps://localhost", testing_support::kDomainPort},
      {"ldaps://127.0.0.1:636/", testing_support::kDomainPort},
      {"ldaps://localhost:3269", testing_support::kGlobalCatalogPort},
      {"ldap://localhost", testing_support::kDomainPort},
      {"ldap://127.0.0.1:3268", testing_support::kGlobalCatalogPort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    ad_reports::ExpectedReports expected(domain, c.startTlsPort, domain.Get("AD_UPN"));
    testing_support::ProcessOptions options = domain.Options(c.startTlsPort, domain.Get("AD_UPN"));
    options.env["LDAPSERV"] = c.server;
    ProcessResult result = testing_support::RunTessarow({"accounts", "-a"}, options);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    // More than one page of groups, so paging runs inside TLS too.
    EXPECT_EQ(result.out, "\n" + expected.AllAccounts(ad_reports::kAws) + "\n");
  }

  // The domain controller resets the connection at the plain request (or,
  // had it read the request first, would just close it).
  for (int port : {636, 3269}) {
    testing_support::ProcessOptions options = domain.Options(port, domain.Get("AD_UPN"));
    ProcessResult result = testing_support::RunTessarow({"accounts", "-a"}, options);
    EXPECT_EQ(result.out, "\n");
    EXPECT_EQ(result.status, 1);
    std::string text = testing_support::WithoutTimeStamp(result.err).value_or(result.err);
    const std::string reset = "unable to read LDAP response packet: Connection reset by peer; if the port speaks TLS "
                              "from the first byte, use ldaps://localhost:" + std::to_string(port) + "\n";
    if (text != "unable to read LDAP response packet: unexpected EOF\n") {
      EXPECT_EQ(text, reset);
    }
  }
}

}  // namespace
