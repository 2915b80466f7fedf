// Reading a DN's text: the cn of its first component, and one key for the
// ways a server may write the same DN. Expected texts written by hand.
#include "ldap/dn_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessarow::ldap {
namespace {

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
    EXPECT_EQ(FirstComponentValue(c.dn, "cn"), c.cn) << c.dn;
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
    EXPECT_EQ(DnKey(c.a), DnKey(c.b)) << c.a;
  }
  // An escaped separator is no separator; other letters stay other.
  EXPECT_NE(DnKey("CN=a\\,b=c"), DnKey("CN=a,b=c"));
  EXPECT_NE(DnKey("CN=a+OU=b"), DnKey("CN=a\\+OU=b"));
  EXPECT_NE(DnKey("CN=Doe,OU=Users"), DnKey("CN=Roe,OU=Users"));
}

}  // namespace
}  // namespace tessarow::ldap
