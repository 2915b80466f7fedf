#include "ldapclient/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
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
  EXPECT_EQ(Error::Plain(Error::Kind::kEndOfStream, "unable to read LDAP response packet: unexpected EOF").Text(),
            "unable to read LDAP response packet: unexpected EOF");
}

// Callers decide on the kind, never on the text: each named constructor
// gives its kind and its predicate, and wrapping the error in a longer text
// or as a network error keeps the kind (and the errno).
TEST(ErrorKinds, EachConstructorGivesItsKindAndWrappingKeepsIt) {
  using Kind = Error::Kind;
  struct Case {
    Error error;
    Kind kind;
    std::string text;
    bool (Error::*predicate)() const;  // the one predicate that holds, if any
  };
  const Case cases[] = {
      {Error::Directory(49, "x"), Kind::kResult, "LDAP Result Code 49 \"Invalid Credentials\": x", nullptr},
      {Error::FilterCompile("ldap: bad"), Kind::kFilter, "LDAP Result Code 201 \"Filter Compile Error\": ldap: bad",
       nullptr},
      {Error::Network(Kind::kClosed, "ldap: connection closed"), Kind::kClosed,
       "LDAP Result Code 200 \"Network Error\": ldap: connection closed", nullptr},
      {Error::System(ECONNRESET), Kind::kSystem, "Connection reset by peer", &Error::IsConnectionReset},
      {Error::System(EPIPE), Kind::kSystem, "Broken pipe", nullptr},
      {Error::TimedOut(), Kind::kTimedOut, "timed out", &Error::IsTimedOut},
      {Error::Truncated(), Kind::kTruncated, "unexpected EOF", &Error::IsTruncated},
      {Error::EndOfStream(), Kind::kEndOfStream, "unexpected EOF", nullptr},
      {Error::Malformed("invalid length byte 0xff"), Kind::kMalformed, "invalid length byte 0xff", nullptr},
      {Error::Plain(Kind::kNotLdap, "no LDAP message"), Kind::kNotLdap, "no LDAP message", &Error::IsNotLdap},
      {Error::Plain(Kind::kPlainLdapOnTlsPort, "p"), Kind::kPlainLdapOnTlsPort, "p", &Error::IsPlainLdapOnTlsPort},
      {Error::Plain(Kind::kClosedDuringHandshake, "c"), Kind::kClosedDuringHandshake, "c",
       &Error::IsClosedDuringHandshake},
  };
  const auto predicates = {&Error::IsTimedOut, &Error::IsTruncated,          &Error::IsConnectionReset,
                           &Error::IsNotLdap,  &Error::IsPlainLdapOnTlsPort, &Error::IsClosedDuringHandshake};
  for (const Case& c : cases) {
    const Error within = c.error.Within("unable to read LDAP response packet: ", "; a hint");
    const Error network = c.error.AsNetwork("TLS handshake failed (" + c.error.cause() + ")");
    for (const Error* e : {&c.error, &within, &network}) {
      EXPECT_EQ(e->kind(), c.kind) << c.text;
      EXPECT_EQ(e->systemError(), c.error.systemError()) << c.text;
      for (auto predicate : predicates) EXPECT_EQ((e->*predicate)(), predicate == c.predicate) << c.text;
    }
    EXPECT_EQ(c.error.Text(), c.text);
    EXPECT_EQ(within.code(), c.error.code()) << c.text;
    EXPECT_EQ(within.cause(), "unable to read LDAP response packet: " + c.error.cause() + "; a hint");
    EXPECT_EQ(network.Text(), "LDAP Result Code 200 \"Network Error\": TLS handshake failed (" + c.error.cause() + ")");
  }
}

}  // namespace
}  // namespace tessarow::ldapclient
