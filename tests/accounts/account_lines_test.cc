// How the account reports turn a group name or a memberOf value into a line.
#include <gtest/gtest.h>

#include "report/renderer.h"

namespace tessarow::report {
namespace {

TEST(GroupLine, ReplacesOnlyTheFirstPrefixFollowedByASpace) {
  struct Case {
    std::string_view cn, prefix, line;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"AWS SSO 123456789012 Admin", "AWS SSO", "Account, Role: 123456789012 Admin"},
           {"WW DivvyCloud Auditor", "WW DivvyCloud", "Account, Role: Auditor"},
           {"AWS SSO 1 AWS SSO 2", "AWS SSO", "Account, Role: 1 AWS SSO 2"},
           {"AWS SSO", "AWS SSO", "AWS SSO"},                       // the prefix alone, no space after it
           {"AWS SSOAdmins", "AWS SSO", "AWS SSOAdmins"},
           {"aws sso 1 Admin", "AWS SSO", "aws sso 1 Admin"},       // letter case counts
           {"Team AWS SSO 1 Admin", "AWS SSO", "Team Account, Role: 1 Admin"},
           {"WW DivvyCloud  Reader", "WW DivvyCloud", "Account, Role:  Reader"},
       }) {
    EXPECT_EQ(GroupLine(c.cn, c.prefix), c.line) << c.cn;
  }
}

TEST(FirstDnComponent, EndsAtTheFirstCommaNotEscaped) {
  struct Case {
    std::string_view dn, component;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"CN=Finance Readers,OU=Groups,DC=keldor,DC=example", "CN=Finance Readers"},
           {"CN=Doe\\, Ops Team,OU=Groups,DC=keldor", "CN=Doe\\, Ops Team"},
           {"CN=a\\\\,OU=Groups", "CN=a\\\\"},                   // an escaped backslash, then a real comma
           {"CN=a\\2C b,OU=Groups", "CN=a\\2C b"},              // hex escape
           {"CN=x\\,y\\,z,DC=k", "CN=x\\,y\\,z"},
           {"CN=lonely", "CN=lonely"},
           {"CN=trailing\\", "CN=trailing\\"},                  // a backslash at the very end
           {",DC=k", ""},
           {"", ""},
       }) {
    EXPECT_EQ(FirstDnComponent(c.dn), c.component) << c.dn;
  }
}

TEST(MemberOfLine, ReplacesTheFirstCapitalCnEquals) {
  EXPECT_EQ(MemberOfLine("CN=AWS SSO 123456789012 Admin"), "Account, Role: AWS SSO 123456789012 Admin");
  EXPECT_EQ(MemberOfLine("CN=Doe\\, Ops Team"), "Account, Role: Doe\\, Ops Team");
  EXPECT_EQ(MemberOfLine("cn=Ops Lower"), "cn=Ops Lower");
  EXPECT_EQ(MemberOfLine("OU=CN=x"), "OU=Account, Role: x");
  EXPECT_EQ(MemberOfLine("CN=CN=x"), "Account, Role: CN=x");
}

}  // namespace
}  // namespace tessarow::report
