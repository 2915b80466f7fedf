#include "ldapclient/error.h"

#include <gtest/gtest.h>

#include <map>

namespace tessarow::ldapclient {
namespace {

TEST(ResultCodes, AllFortyFiveNames) {
  const std::map<int64_t, std::string> names = {
      {0, "Success"},
      {1, "Operations Error"},
      {2, "Protocol Error"},
      {3, "Time Limit Exceeded"},
      {4, "Size Limit Exceeded"},
      {5, "Compare False"},
      {6, "Compare True"},
      {7, "Auth Method Not Supported"},
      {8, "Strong Auth Required"},
      {10, "Referral"},
      {11, "Admin Limit Exceeded"},
      {12, "Unavailable Critical Extension"},
      {13, "Confidentiality Required"},
      {14, "Sasl Bind In Progress"},
      {16, "No Such Attribute"},
      {17, "Undefined Attribute Type"},
      {18, "Inappropriate Matching"},
      {19, "Constraint Violation"},
      {20, "Attribute Or Value Exists"},
      {21, "Invalid Attribute Syntax"},
      {32, "No Such Object"},
      {33, "Alias Problem"},
      {34, "Invalid DN Syntax"},
      {36, "Alias Dereferencing Problem"},
      {48, "Inappropriate Authentication"},
      {49, "Invalid Credentials"},
      {50, "Insufficient Access Rights"},
      {51, "Busy"},
      {52, "Unavailable"},
      {53, "Unwilling To Perform"},
      {54, "Loop Detect"},
      {64, "Naming Violation"},
      {65, "Object Class Violation"},
      {66, "Not Allowed On Non Leaf"},
      {67, "Not Allowed On RDN"},
      {68, "Entry Already Exists"},
      {69, "Object Class Mods Prohibited"},
      {71, "Affects Multiple DSAs"},
      {80, "Other"},
      {200, "Network Error"},
      {201, "Filter Compile Error"},
      {202, "Filter Decompile Error"},
      {203, "Debugging Error"},
      {204, "Unexpected Message"},
      {205, "Unexpected Response"},
  };
  ASSERT_EQ(names.size(), 45u);
  for (int64_t code = -1; code <= 300; ++code) {
    auto it = names.find(code);
    EXPECT_EQ(ResultCodeName(code), it == names.end() ? "" : it->second) << code;
  }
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
