/*
 * Checks the exact octets the BER helpers write: minimal two's-complement integers, short or long
 * definite lengths, booleans and octet strings under any tag, and constructed elements whose
 * length is filled in when they end. Outputs are compared as Hex text so a mismatch shows readable
 * octets.
 */
#include "ldapclient/ber_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient::ber {
namespace {

using test_bytes::Bytes;
using test_bytes::Hex;

TEST(BerEncoder, IntegersTakeTheirShortestTwosComplementForm) {
  struct Case {
    int64_t value;
    const char* octets;
  };
  // 128 needs a leading 00 so its top bit is not read as a sign, while -128 fits in the single
  // octet 80 and -129 needs FF 7F.
  const Case cases[] = {
      {0, "02 01 00"},
      {3, "02 01 03"},
      {127, "02 01 7F"},
      {128, "02 02 00 80"},
      {255, "02 02 00 FF"},
      {256, "02 02 01 00"},
      {500, "02 02 01 F4"},
      {32767, "02 02 7F FF"},
      {32768, "02 03 00 80 00"},
      {-1, "02 01 FF"},
      {-128, "02 01 80"},
      {-129, "02 02 FF 7F"},
      {std::numeric_limits<int64_t>::max(), "02 08 7F FF FF FF FF FF FF FF"},
      {std::numeric_limits<int64_t>::min(), "02 08 80 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendInteger(out, kInteger, c.value);
    EXPECT_EQ(Hex(out), Hex(Bytes(c.octets))) << c.value;
  }
}

TEST(BerEncoder, LengthsAreShortBelow128AndOtherwiseLongWithoutLeadingZeros) {
  struct Case {
    size_t length;
    const char* octets;
  };
  // The long form starts with 80 plus the count of length octets, so 256 becomes 82 01 00.
  const Case cases[] = {
      {0, "00"},         {127, "7F"},          {128, "81 80"},           {255, "81 FF"},
      {256, "82 01 00"}, {65535, "82 FF FF"}, {65536, "83 01 00 00"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendLength(out, c.length);
    EXPECT_EQ(Hex(out), Hex(Bytes(c.octets))) << c.length;
  }
}

TEST(BerEncoder, BooleansAndOctetStrings) {
  std::string out;
  AppendBoolean(out, kBoolean, false);
  AppendBoolean(out, kBoolean, true);
  AppendOctets(out, kOctetString, "");
  AppendOctets(out, 0x80, std::string("a\0\xFF", 3));
  EXPECT_EQ(Hex(out), Hex(Bytes("01 01 00  01 01 01  04 00  80 03 61 00 FF")));
}

TEST(BerEncoder, ConstructedLengthGrowsToLongFormAndKeepsOuterMarksValid) {
  // An inner element of 200 content octets needs a two-octet length; the outer
  // one, written around it, then needs one as well.
  std::string out;
  // Ending inner before outer lets the outer length count the inner header after it has grown to
  // long form.
  size_t outer = BeginConstructed(out, kSequence);
  AppendInteger(out, kInteger, 1);
  size_t inner = BeginConstructed(out, 0x63);
  AppendOctets(out, kOctetString, std::string(197, 'x'));  // 3 + 197 = 200 octets
  EndConstructed(out, inner);
  EndConstructed(out, outer);

  // The OCTET STRING is 04 81 C5 plus 197 octets, 200 in all (C8); outer contents are 3 + 3 + 200
  // = 206, which is CE.
  std::string expected = Bytes("30 81 CE 02 01 01 63 81 C8 04 81 C5") + std::string(197, 'x');
  EXPECT_EQ(Hex(out), Hex(expected));
}

TEST(BerEncoder, EmptyConstructedElement) {
  std::string out;
  EndConstructed(out, BeginConstructed(out, kSequence));
  EXPECT_EQ(Hex(out), "30 00");
}

}  // namespace
}  // namespace tessarow::ldapclient::ber
