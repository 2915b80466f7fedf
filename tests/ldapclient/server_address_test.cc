/*
 * Checks that ParseServerAddress splits each accepted address form into host, port and security,
 * and that ShowHostPort writes a host and port back as one address.
 */
#include "ldapclient/server_address.h"

#include <gtest/gtest.h>

namespace tessarow::ldapclient {
namespace {

// What each accepted form dials and how it is secured; the refusals are
// tested through the binary (tests/ldap/server_forms_test.cc).
TEST(ServerAddress, EachFormGivesHostPortAndSecurity) {
  struct Case {
    const char* address;
    const char* host;
    const char* port;
    Security security;
  };
  const Case cases[] = {
      {"gc.keldor.example:3268", "gc.keldor.example", "3268", Security::kStartTls},
      {"[::1]:636", "::1", "636", Security::kStartTls},
      {"dc.keldor.example:00389", "dc.keldor.example", "00389", Security::kStartTls},
      {"ldap://dc.keldor.example", "dc.keldor.example", "389", Security::kStartTls},
      {"ldap://dc.keldor.example:3268", "dc.keldor.example", "3268", Security::kStartTls},
      {"ldaps://dc.keldor.example", "dc.keldor.example", "636", Security::kTls},
      {"ldaps://dc.keldor.example:3269/", "dc.keldor.example", "3269", Security::kTls},
      {"LDAPS://127.0.0.1:65535", "127.0.0.1", "65535", Security::kTls},
      {"ldaps://[fe80::1%eth0]", "fe80::1%eth0", "636", Security::kTls},
      {"ldap://[::1]:1/", "::1", "1", Security::kStartTls},
  };
  for (const Case& c : cases) {
    auto parsed = ParseServerAddress(c.address);
    ASSERT_TRUE(parsed) << c.address << ": " << parsed.error().Text();
    EXPECT_EQ(parsed->hostPort.host, c.host) << c.address;
    EXPECT_EQ(parsed->hostPort.port, c.port) << c.address;
    EXPECT_EQ(parsed->security, c.security) << c.address;
  }
  // An IPv6 host gets its brackets back so that its colons stay apart from the port.
  EXPECT_EQ(ShowHostPort(HostPort{"::1", "636"}), "[::1]:636");
  EXPECT_EQ(ShowHostPort(HostPort{"dc.keldor.example", "636"}), "dc.keldor.example:636");
}

}  // namespace
}  // namespace tessarow::ldapclient
