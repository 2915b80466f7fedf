#include "ldapclient/error.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <utility>

namespace tessarow::ldapclient {
namespace {

// The resultCode values of RFC 4511 (section 4.1.9 and appendix A), and the
// client-side codes 200 to 205: every one has a name, no other code has one,
// and no two share a name.
TEST(ResultCodes, EveryCodeOfRfc4511AndTheClientsOwnIsNamedAndNoOther) {
  const std::set<int64_t> named = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  11,  12,  13,  14,  16,
                                   17, 18, 19, 20, 21, 32, 33, 34, 36, 48,  49,  50,  51,  52,  53,
                                   54, 64, 65, 66, 67, 68, 69, 71, 80, 200, 201, 202, 203, 204, 205};
  std::set<std::string_view> names;
  for (int64_t code = -1; code <= 300; ++code) {
    std::string_view name = ResultCodeName(code);
    EXPECT_EQ(!name.empty(), named.contains(code)) << code << " " << name;
    if (!name.empty()) {
      EXPECT_TRUE(names.insert(name).second) << "a second code named " << name;
    }
  }
  // The words of the reports, where they part from the RFC's own names.
  const std::pair<int64_t, std::string_view> wording[] = {{0, "Success"},
                                                          {8, "Strong Auth Required"},
                                                          {34, "Invalid DN Syntax"},
                                                          {49, "Invalid Credentials"},
                                                          {71, "Affects Multiple DSAs"},
                                                          {200, "Network Error"},
                                                          {201, "Filter Compile Error"},
                                                          {205, "Unexpected Response"}};
  for (const auto& [code, name] : wording) EXPECT_EQ(ResultCodeName(code), name) << code;
}

TEST(ResultCodes, ErrorTexts) {
  EXPECT_EQ(Error::Directory(49, "80090308: LdapErr: DSID-0C09044E").Text(),
            "LDAP Result Code 49 \"Invalid Credentials\": 80090308: LdapErr: DSID-0C09044E");
  EXPECT_EQ(Error::Directory(15, "odd").Text(), "LDAP Result Code 15 \"\": odd");
  EXPECT_EQ(Error::Directory(200, "").Text(), "LDAP Result Code 200 \"Network Error\": ");
  // Codes beyond eight bits are shown whole and are not taken for success.
  EXPECT_EQ(Error::Directory(256, "x").Text(), "LDAP Result Code 256 \"\": x");
  EXPECT_EQ(Error::Directory(4096 + 49, "x").Text(), "LDAP Result Code 4145 \"\": x");
  EXPECT_EQ(Error::Plain("unable to read LDAP response packet: unexpected EOF").Text(),
            "unable to read LDAP response packet: unexpected EOF");
}

}  // namespace
}  // namespace tessarow::ldapclient
