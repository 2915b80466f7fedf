#include "ldapclient/ber_decoder.h"

#include <gtest/gtest.h>

#include <limits>

#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient::ber {
namespace {

using test_bytes::Bytes;

TEST(BerDecoder, DefiniteIndefiniteAndLongFormLengths) {
  Element root;
  // SEQUENCE of indefinite length holding an INTEGER and an OCTET STRING in a
  // long-form length; a trailing byte is left for the next message.
  std::string bytes = Bytes("30 80 02 01 05 04 82 00 02 'ab' 00 00 99");
  auto used = DecodeElement(bytes, root);
  ASSERT_TRUE(used) << used.error().cause();
  EXPECT_EQ(*used, bytes.size() - 1);
  EXPECT_TRUE(root.constructed);
  EXPECT_EQ(root.tag, kTagSequence);
  EXPECT_EQ(ChildCount(root), 2u);  // the end-of-contents is not an element
  EXPECT_EQ(IntegerValue(*Child(root, 0)), 5);
  EXPECT_EQ(Child(root, 1)->contents, "ab");
  EXPECT_EQ(Child(root, 2), std::nullopt);

  // An indefinite element inside a definite one counts with all its octets.
  std::string nested = Bytes("30 07 30 80 01 01 FF 00 00");  // the element views these bytes
  used = DecodeElement(nested, root);
  ASSERT_TRUE(used) << used.error().cause();
  EXPECT_EQ(*used, 9u);
  EXPECT_EQ(ChildCount(root), 1u);
  EXPECT_EQ(Child(*Child(root, 0), 0)->contents, "\xFF");
}

TEST(BerDecoder, ClassesAndMultiOctetTagNumbers) {
  Element root;
  std::string bytes = Bytes("7F 81 00 02 04 00");  // application, constructed, tag 128
  ASSERT_TRUE(DecodeElement(bytes, root));
  EXPECT_EQ(root.tagClass, TagClass::kApplication);
  EXPECT_TRUE(root.constructed);
  EXPECT_EQ(root.tag, 128u);

  ASSERT_TRUE(DecodeElement(Bytes("9F 1F 00"), root));  // context, primitive, tag 31
  EXPECT_EQ(root.tagClass, TagClass::kContext);
  EXPECT_EQ(root.tag, 31u);

  // Nine tag octets are the most: 63 bits.
  ASSERT_TRUE(DecodeElement(Bytes("DF FF FF FF FF FF FF FF FF 7F 00"), root));
  EXPECT_EQ(root.tagClass, TagClass::kPrivate);
  EXPECT_EQ(root.tag, uint64_t{std::numeric_limits<int64_t>::max()});
}

TEST(BerDecoder, EveryDecodeErrorText) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"30 FF", "invalid length byte 0xff"},
      {"30 89 00 00 00 00 00 00 00 00 01", "long-form length overflow"},
      {"30 88 80 00 00 00 00 00 00 00", "length cannot be less than -1"},
      {"30 88 FF FF FF FF FF FF FF FF", "length cannot be less than -1"},
      {"04 80 00 00", "indefinite length used with primitive type"},
      {"30 04 00 00 02 00", "eoc child not allowed with definite length"},
      {"30 03 04 02 'ab'", "expected to read 3 bytes, read 4"},
      {"30 05 02 01 01 30 80 04 01 'x' 00 00", "expected to read 5 bytes, read 10"},
      {"04 84 80 00 00 00", "length 2147483648 greater than maximum 2147483647"},
      {"04 88 7F FF FF FF FF FF FF FF", "length 9223372036854775807 greater than maximum 2147483647"},
      {"1F 80 01 00", "invalid first high-tag-number tag byte"},
      {"1F 00 00", "invalid first high-tag-number tag byte"},
      {"1F 81 81 81 81 81 81 81 81 81 01 00", "high-tag-number tag overflow"},
      {"30 80 02 01 01 04 FF", "invalid length byte 0xff"},
  };
  for (const Case& c : cases) {
    Element root;
    auto used = DecodeElement(Bytes(c.bytes), root);
    ASSERT_FALSE(used) << c.bytes;
    EXPECT_FALSE(used.error().IsTruncated()) << c.bytes;
    EXPECT_EQ(used.error().cause(), c.text) << c.bytes;
  }
}

TEST(BerDecoder, RunningOutOfBytesIsUnexpectedEof) {
  const char* cases[] = {
      "",
      "30",
      "1F 81",               // inside a tag number
      "30 82 01",            // inside a long-form length
      "30 05 02 01",         // inside a child
      "30 80 02 01 01",      // indefinite, no end-of-contents yet
      "04 05 'abc'",         // inside primitive contents
      // A declared length of about 2 GB followed by ten octets: nothing is
      // allocated for the declared size.
      "30 84 7F FF FF FF 02 01 01 04 03 'abc' 02",
  };
  const std::string earlier = Bytes("04 01 'x'");
  for (const char* bytes : cases) {
    Element root;
    ASSERT_TRUE(DecodeElement(earlier, root));  // a failure leaves no element behind
    auto used = DecodeElement(Bytes(bytes), root);
    ASSERT_FALSE(used) << bytes;
    EXPECT_TRUE(used.error().IsTruncated()) << bytes;
    EXPECT_EQ(used.error().cause(), "unexpected EOF") << bytes;
    EXPECT_TRUE(root.contents.empty() && root.tag == 0) << bytes;
  }
}

TEST(BerDecoder, ErrorsComeInStreamOrder) {
  Element root;
  // A bad length inside a message whose end has not arrived yet is reported
  // at once, as a reader of the stream would meet it first.
  auto used = DecodeElement(Bytes("30 40 02 01 01 04 FF"), root);
  ASSERT_FALSE(used);
  EXPECT_EQ(used.error().cause(), "invalid length byte 0xff");
  // ...while the end of the bytes before the bad octet is just the end.
  used = DecodeElement(Bytes("30 40 02 01"), root);
  ASSERT_FALSE(used);
  EXPECT_TRUE(used.error().IsTruncated());
}

TEST(BerDecoder, NestingDepthIsBounded) {
  auto nested = [](size_t levels) {
    std::string bytes;
    for (size_t i = 0; i < levels; ++i) bytes += Bytes("30 80");
    for (size_t i = 0; i < levels; ++i) bytes += Bytes("00 00");
    return bytes;
  };
  Element root;
  std::string deepest = nested(kMaxDepth);  // the element views these bytes
  auto used = DecodeElement(deepest, root);
  ASSERT_TRUE(used) << used.error().cause();
  int levels = 1;
  for (std::optional<Element> inner = Child(root, 0); inner; inner = Child(*inner, 0)) ++levels;
  EXPECT_EQ(levels, kMaxDepth);

  used = DecodeElement(nested(kMaxDepth + 1), root);
  ASSERT_FALSE(used);
  EXPECT_FALSE(used.error().IsTruncated());
  EXPECT_EQ(used.error().cause(), "element nesting deeper than 64 levels");

  // A million levels: refused, without exhausting the stack.
  used = DecodeElement(nested(1000000), root);
  ASSERT_FALSE(used);
  EXPECT_EQ(used.error().cause(), "element nesting deeper than 64 levels");
}

// A message of a great many tiny elements is not built: what a reader asks
// for is read in place then, and the rest costs nothing.
TEST(BerDecoder, TinyElementsAreDecodedWhenAskedFor) {
  constexpr uint32_t kCount = 1000000;
  std::string bytes = Bytes("30 84 00 1E 84 83 02 01 07");  // message ID 7, then a million NULLs
  for (uint32_t i = 0; i < kCount; ++i) bytes += Bytes("05 00");
  bytes += Bytes("04 01 'x'");
  bytes.replace(2, 4, Bytes("00 1E 84 86"));  // the length with the last element
  Element root;
  auto used = DecodeElement(bytes, root);
  ASSERT_TRUE(used) << used.error().cause();
  EXPECT_EQ(*used, bytes.size());
  EXPECT_EQ(ChildCount(root), kCount + 2);
  EXPECT_EQ(IntegerValue(*Child(root, 0)), 7);
  std::optional<Element> null = Child(root, 1);
  ASSERT_TRUE(null);
  EXPECT_EQ(null->tag, 5u);

  // The walk keeps nothing and reaches the last element.
  std::string_view children = root.contents;
  Element last;
  for (uint32_t i = 0; i < kCount + 2; ++i) ASSERT_TRUE(NextElement(&children, &last));
  EXPECT_EQ(last.contents, "x");
  EXPECT_FALSE(NextElement(&children, &last));
}

TEST(BerDecoder, HeaderAlone) {
  auto header = DecodeHeader(Bytes("30 84 00 01 00 00 02"));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->length, 65536);
  EXPECT_EQ(header->size, 6u);
  header = DecodeHeader(Bytes("30 80"));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->length, -1);
}

TEST(BerDecoder, IntegerValues) {
  struct Case {
    const char* bytes;
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"02 01 00", 0},
      {"02 01 FF", -1},
      {"0A 01 31", 49},
      {"0A 02 01 00", 256},
      {"02 02 00 80", 128},
      {"02 02 FF 7F", -129},
      {"02 08 80 00 00 00 00 00 00 00", std::numeric_limits<int64_t>::min()},
      {"02 08 7F FF FF FF FF FF FF FF", std::numeric_limits<int64_t>::max()},
      {"02 09 00 00 00 00 00 00 00 00 01", std::nullopt},  // more than 64 bits
      {"02 00", std::nullopt},
      {"04 01 05", std::nullopt},  // not an INTEGER
      {"82 01 05", std::nullopt},  // context class
  };
  for (const Case& c : cases) {
    Element root;
    std::string bytes = Bytes(c.bytes);
    ASSERT_TRUE(DecodeElement(bytes, root)) << c.bytes;
    EXPECT_EQ(IntegerValue(root), c.value) << c.bytes;
  }
}

}  // namespace
}  // namespace tessarow::ldapclient::ber
