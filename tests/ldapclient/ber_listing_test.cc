#include "ldapclient/ber_listing.h"

#include <gtest/gtest.h>

#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient::ber {
namespace {

TEST(BerListing, OneLinePerElementIndentedByDepth) {
  // A notice of disconnection: message ID 0, an ExtendedResponse with code 2,
  // and the notice's name.
  std::string bytes = test_bytes::Bytes(
      "30 29 02 01 00 78 24 0A 01 02 04 00 04 05 'bye\n\"'"
      " 8A 16 '1.3.6.1.4.1.1466.20036'");
  Element message;
  ASSERT_TRUE(DecodeElement(bytes, message));
  std::vector<std::string> expected = {
      "SEQUENCE (2 elements)",
      "  INTEGER 0",
      "  [APPLICATION 24] (4 elements)",
      "    ENUMERATED 2",
      "    OCTET STRING \"\"",
      "    OCTET STRING \"bye\\x0a\\\"\"",
      "    [10] \"1.3.6.1.4.1.1466.20036\"",
  };
  EXPECT_EQ(ListElements(message), expected);
}

}  // namespace
}  // namespace tessarow::ldapclient::ber
