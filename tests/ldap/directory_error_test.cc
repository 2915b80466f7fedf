// A client failure becomes the directory layer's error once: its kind from
// what the client knows of it, its text unchanged.
#include "ldap/directory_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessarow::ldap {
namespace {

using Kind = DirectoryError::Kind;

// Each case pairs one client failure with the kind and text expected after conversion. A directory
// answer counts as refused even with code 0, a system error such as EPIPE or a truncated stream
// counts as a network failure, and a network error whose client kind is kTimedOut becomes
// kTimedOut, not kNetwork.
TEST(DirectoryError, KindsFromTheClientsErrorTheTextUnchanged) {
  struct Case {
    ldapclient::Error error;
    Kind kind;
    std::string text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {ldapclient::Error::Directory(49, "80090308: LdapErr"), Kind::kRefused,
            "LDAP Result Code 49 \"Invalid Credentials\": 80090308: LdapErr"},
           {ldapclient::Error::Directory(0, "odd"), Kind::kRefused, "LDAP Result Code 0 \"Success\": odd"},
           {ldapclient::Error::Network(ldapclient::Error::Kind::kClosed, "ldap: connection closed"), Kind::kNetwork,
            "LDAP Result Code 200 \"Network Error\": ldap: connection closed"},
           {ldapclient::Error::FilterCompile("ldap: error reading rune at position 7"), Kind::kBadValue,
            "LDAP Result Code 201 \"Filter Compile Error\": ldap: error reading rune at position 7"},
           {ldapclient::Error::System(EPIPE).Within("unable to send request: "), Kind::kNetwork,
            "unable to send request: Broken pipe"},
           {ldapclient::Error::Truncated(), Kind::kNetwork, "unexpected EOF"},
           {ldapclient::Error::TimedOut(), Kind::kTimedOut, "timed out"},
           {ldapclient::Error::Network(ldapclient::Error::Kind::kTimedOut,
                                       "no answer from h:1 to the bind within 2 seconds"),
            Kind::kTimedOut, "LDAP Result Code 200 \"Network Error\": no answer from h:1 to the bind within 2 seconds"},
       }) {
    DirectoryError error = DirectoryError::FromClient(c.error);
    EXPECT_EQ(error.kind(), c.kind) << c.text;
    // Text is compared whole: the conversion adds nothing to the client's text and drops nothing
    // from it.
    EXPECT_EQ(error.Text(), c.text);
    // code() must equal the client error's own code, whichever constructor built that error.
    EXPECT_EQ(error.code(), c.error.code()) << c.text;
  }
  // Built directly rather than from a client error: Refused adds the result-code prefix with the
  // code's name, while Network keeps its text bare.
  EXPECT_EQ(DirectoryError::Refused(50, "no access").Text(),
            "LDAP Result Code 50 \"Insufficient Access Rights\": no access");
  EXPECT_TRUE(DirectoryError::Refused(50, "no access").IsRefused());
  EXPECT_TRUE(DirectoryError::Network("gone").IsNetworkFailure());
  EXPECT_EQ(DirectoryError::Network("gone").Text(), "gone");
}

}  // namespace
}  // namespace tessarow::ldap
