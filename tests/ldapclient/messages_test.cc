/*
 * Checks the LDAP message encoders and the result readers against octets written out by hand. The
 * request tests append to a string and compare its hex with hand-laid BER: the message ID, the
 * operation, and for searches the paged-results control carrying page size and cookie. The reader
 * tests first decode a hand-written message with ber::DecodeElement, then pass the decoded tree,
 * or its third child for controls, to ExtractResult or FindPagedCookie. They check both what is
 * found and which shapes are refused.
 */
#include "ldapclient/messages.h"

#include <gtest/gtest.h>

#include "ldapclient/filter.h"
#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient {
namespace {

using test_bytes::Bytes;
using test_bytes::Hex;

// Quoted so that Bytes takes the OID as literal text when it is spliced into the hex patterns
// below.
const char kPagedOid[] = "'1.2.840.113556.1.4.319'";

TEST(Messages, StartTlsRequestIsTheThirtyOneOctetsOfMessageOne) {
  std::string out;
  AppendStartTlsRequest(out, 1);
  EXPECT_EQ(Hex(out), Hex(Bytes("30 1D 02 01 01 77 18 80 16 '1.3.6.1.4.1.1466.20037'")));
  EXPECT_EQ(out.size(), 31u);
}

TEST(Messages, MessageIdUsesTheShortestIntegerForm) {
  std::string out;
  // 128 as an INTEGER needs a leading 00, since 80 alone would read as negative, so the ID takes
  // two octets and the sequence length grows from 1D to 1E.
  AppendStartTlsRequest(out, 128);
  EXPECT_EQ(Hex(out), Hex(Bytes("30 1E 02 02 00 80 77 18 80 16 '1.3.6.1.4.1.1466.20037'")));
}

TEST(Messages, BindRequestCarriesVersionNameAndSimplePasswordUnchanged) {
  std::string out;
  AppendBindRequest(out, 2, "u@x", "p");
  EXPECT_EQ(Hex(out), Hex(Bytes("30 10 02 01 02 60 0B 02 01 03 04 03 'u@x' 80 01 'p'")));

  // Bytes that are not UTF-8 and a long password go through as they are.
  std::string password(130, 'z');
  // A first byte of FF makes the password invalid UTF-8, and the bind request must still carry it
  // unchanged.
  password[0] = '\xFF';
  out.clear();
  AppendBindRequest(out, 2, "", password);
  // 130 password octets need the long length form 81 82; the bind body is 3 + 2 + 3 + 130 = 138
  // (8A), and the message is 3 + 3 + 138 = 144 (90).
  std::string expected = Bytes("30 81 90 02 01 02 60 81 8A 02 01 03 04 00 80 81 82") + password;
  EXPECT_EQ(Hex(out), Hex(expected));
}

// The search of the account report for the first page, all octets by hand.
TEST(Messages, FirstSearchPage) {
  std::string filter;
  ASSERT_TRUE(CompileFilter("(&(objectClass=group)(cn=AWS SSO*))", filter));
  const std::string attributes[] = {"cn", "member"};
  std::string out;
  // After the base come scope 2, deref 0, two zero limits and typesOnly false; page size 500
  // encodes as 02 02 01 F4, and the empty cookie as 04 00.
  AppendSearchRequest(out, 3, SearchPage{"DC=keldor,DC=example", filter, attributes, 500, ""});

  std::string expected = Bytes(
      "30 81 87 02 01 03"
      " 63 5C 04 14 'DC=keldor,DC=example' 0A 01 02 0A 01 00 02 01 00 02 01 00 01 01 00"
      " A0 27 A3 14 04 0B 'objectClass' 04 05 'group' A4 0F 04 02 'cn' 30 09 80 07 'AWS SSO'"
      " 30 0C 04 02 'cn' 04 06 'member'"
      " A0 24 30 22 04 16" + std::string(kPagedOid) + " 04 08 30 06 02 02 01 F4 04 00");
  EXPECT_EQ(Hex(out), Hex(expected));
  // The controls element alone is the 38 octets of the first page.
  EXPECT_EQ(out.size() - out.find(Bytes("A0 24 30 22")), 38u);
}

TEST(Messages, LaterPageCarriesTheCookieAndAnEmptyAttributeListIsAnEmptySequence) {
  std::string filter;
  ASSERT_TRUE(CompileFilter("(&(objectClass=group)(cn=AWS SSO*))", filter));
  std::string out;
  // No attributes still yields an empty SEQUENCE, 30 00, and the four cookie octets grow the
  // control value from 08 to 0C.
  AppendSearchRequest(out, 4, SearchPage{"DC=keldor,DC=example", filter, {}, 500, Bytes("01 02 'ab'")});

  std::string expected = Bytes(
      "30 7F 02 01 04"
      " 63 50 04 14 'DC=keldor,DC=example' 0A 01 02 0A 01 00 02 01 00 02 01 00 01 01 00"
      " A0 27 A3 14 04 0B 'objectClass' 04 05 'group' A4 0F 04 02 'cn' 30 09 80 07 'AWS SSO'"
      " 30 00"
      " A0 28 30 26 04 16" + std::string(kPagedOid) + " 04 0C 30 0A 02 02 01 F4 04 04 01 02 'ab'");
  EXPECT_EQ(Hex(out), Hex(expected));
}

// Decodes a hand-written message for the result readers; it views `bytes`.
ber::Element Decode(const std::string& bytes) {
  ber::Element message;
  auto used = ber::DecodeElement(bytes, message);
  EXPECT_TRUE(used.has_value());
  return message;
}

TEST(Messages, ResultExtraction) {
  // Result code 49 is 31 under the ENUMERATED tag 0A, and the diagnostic is read as its ten
  // octets.
  std::string refused = Bytes("30 16 02 01 02 61 11 0A 01 31 04 00 04 0A '80090308: '");
  auto result = ExtractResult(Decode(refused));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, 49);
  EXPECT_EQ(result->diagnostic, "80090308: ");

  // The whole value decides: 256 is not success.
  auto large = ExtractResult(Decode(Bytes("30 0D 02 01 02 61 08 0A 02 01 00 04 00 04 00")));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->code, 256);

  const char* wrongShapes[] = {
      "30 03 02 01 02",                                  // no protocol operation
      "30 0C 02 01 02 30 07 0A 01 00 04 00 04 00",       // universal, not application
      "30 07 02 01 02 41 02 0A 00",                      // primitive operation
      "30 0A 02 01 02 61 05 0A 01 00 04 00",             // two elements only
      "30 0C 02 01 02 61 07 04 01 00 04 00 04 00",       // resultCode not an integer
      "30 0E 02 01 02 61 09 0A 01 00 04 00 30 02 04 00", // diagnostic not text
  };
  for (const char* shape : wrongShapes) EXPECT_FALSE(ExtractResult(Decode(Bytes(shape)))) << shape;
}

TEST(Messages, PagedCookieIsFoundAmongTheResponseControls) {
  // Another control first, then the paged one with a criticality element.
  std::string message = Bytes(
      "30 44 02 01 03 65 07 0A 01 00 04 00 04 00"
      " A0 36 30 07 04 05 '1.2.3' 30 2B 04 16" + std::string(kPagedOid) +
      " 01 01 00 04 0E 30 0C 02 01 00 04 07 'cookie!'");
  ber::Element tree = Decode(message);
  // Child 2 is the controls element, which follows the message ID and the operation.
  auto cookie = FindPagedCookie(*ber::Child(tree, 2));
  ASSERT_TRUE(cookie) << cookie.error().Text();
  ASSERT_TRUE(*cookie);
  EXPECT_EQ(**cookie, "cookie!");

  std::string none = Bytes("30 17 02 01 03 65 07 0A 01 00 04 00 04 00 A0 09 30 07 04 05 '1.2.3'");
  tree = Decode(none);
  cookie = FindPagedCookie(*ber::Child(tree, 2));
  ASSERT_TRUE(cookie) << cookie.error().Text();
  // With no paged control present, the lookup succeeds with an empty optional rather than failing.
  EXPECT_FALSE(*cookie);

  std::string broken = Bytes(
      "30 2A 02 01 03 65 07 0A 01 00 04 00 04 00"
      " A0 1C 30 1A 04 16" + std::string(kPagedOid) + " 04 00");
  tree = Decode(broken);
  cookie = FindPagedCookie(*ber::Child(tree, 2));
  ASSERT_FALSE(cookie);
  EXPECT_EQ(cookie.error().cause(), "ldap: paged results control value does not decode");
}

}  // namespace
}  // namespace tessarow::ldapclient
