/*
 * Checks that SplitAddress turns server addresses into host and port text or refuses them with an
 * exact cause message, and that IsIpLiteral tells numeric IPv4 and IPv6 addresses from host names.
 * Each table test loops over its cases and streams the address into failing assertions.
 */
#include "ldapclient/address.h"

#include <gtest/gtest.h>

namespace tessarow::ldapclient {
namespace {

TEST(Address, SplitsAtTheLastColonAndUnbracketsIpv6) {
  struct Case {
    const char* address;
    const char* host;
    const char* port;
  };
  // An empty host is accepted, the port may be a service name instead of a number, and brackets
  // are stripped while an IPv6 zone such as %eth0 stays part of the host.
  const Case cases[] = {
      {"gc.keldor.example:3268", "gc.keldor.example", "3268"},
      {"127.0.0.1:389", "127.0.0.1", "389"},
      {"[::1]:636", "::1", "636"},
      {"[fe80::1%eth0]:389", "fe80::1%eth0", "389"},
      {":389", "", "389"},
      {"host:ldap", "host", "ldap"},
  };
  for (const Case& c : cases) {
    auto parts = SplitAddress(c.address);
    ASSERT_TRUE(parts) << c.address;
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
  }
}

TEST(Address, RefusesAddressesWithoutAPort) {
  struct Case {
    const char* address;
    const char* error;
  };
  // A colon with nothing after it counts as no port, and an unbracketed address with more than one
  // colon is refused instead of being split.
  const Case cases[] = {
      {"gc.keldor.example", "no port in server address \"gc.keldor.example\""},
      {"", "no port in server address \"\""},
      {"host:", "no port in server address \"host:\""},
      {"[::1]", "no port in server address \"[::1]\""},
      {"[::1]:", "no port in server address \"[::1]:\""},
      {"::1:389", "too many colons in server address \"::1:389\" (put an IPv6 address in [])"},
      {"[::1:389", "missing ']' in server address \"[::1:389\""},
      {"[::1]389", "unexpected text after ']' in server address \"[::1]389\""},
  };
  for (const Case& c : cases) {
    auto parts = SplitAddress(c.address);
    ASSERT_FALSE(parts) << c.address;
    EXPECT_EQ(parts.error().cause(), c.error);
  }
}

TEST(Address, LiteralsAndNames) {
  EXPECT_TRUE(IsIpLiteral("127.0.0.1"));
  EXPECT_TRUE(IsIpLiteral("::1"));
  EXPECT_FALSE(IsIpLiteral("localhost"));
  EXPECT_FALSE(IsIpLiteral("1.2.3.example"));
}

}  // namespace
}  // namespace tessarow::ldapclient
