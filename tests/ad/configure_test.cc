// `configure` at a real terminal, then a report that reads the settings file
// it wrote: the user principal name it stores is a bind name Active
// Directory accepts.
#include <gtest/gtest.h>

#include "ad/expected_reports.h"
#include "cmd/configure_expectations.h"
#include "cmd/configure_terminal_driver.h"
#include "fixtures/samba_ad/ad_domain.h"

namespace {

using terminal_testing::SessionResult;
using terminal_testing::TerminalSession;
using testing_support::AdDomain;
using testing_support::ProcessResult;
using testing_support::TempDir;

TEST(AdConfigure, TheWrittenSettingsFileServesAReport) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  for (int port : testing_support::kAdPorts) {
    const std::string server = "localhost:" + std::to_string(port);
    TempDir dir;
    TerminalSession session({TESSAROW_BINARY, "configure"}, dir.path(), /*stdoutOnTerminal=*/false);
    ASSERT_TRUE(session.WaitForOutput(configure_expectations::kUserPrompt));
    session.Type("jane.doe\n");
    ASSERT_TRUE(session.WaitForOutput(configure_expectations::kPasswordPrompt));
    ASSERT_TRUE(session.WaitForEchoOff());
    session.Type(domain.Password() + "\n");
    ASSERT_TRUE(session.WaitForOutput(configure_expectations::kServerPrompt));
    session.Type(server + "\n");
    SessionResult configured = session.Finish();
    ASSERT_EQ(configured.status, 0) << configured.err;

    // Nothing but the file says whom to bind as, and where.
    testing_support::ProcessOptions options;
    for (const char* name : {"LDAPUSER", "LDAPPASS", "LDAPSERV", "SSL_CERT_DIR"}) options.env[name] = std::nullopt;
    options.env["SSL_CERT_FILE"] = domain.CaFile();
    options.cwd = dir.path();
    ProcessResult result =
        testing_support::RunTessarow({"accounts", "-e", "jane.doe@keldor.example", "-a", "-d"}, options);

    ad_reports::ExpectedReports expected(domain, port, domain.Get("AD_UPN"));
    EXPECT_EQ(result.out, "\n" + expected.PersonsAccounts("jane.doe@keldor.example", ad_reports::kAws) +
                              expected.PersonsAccounts("jane.doe@keldor.example", ad_reports::kDivvy) + "\n")
        << server;
    EXPECT_EQ(result.err, "Using config file: config.yaml\n") << server;
    EXPECT_EQ(result.status, 0) << server;
  }
}

}  // namespace
