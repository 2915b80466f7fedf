#include "ldapclient/foreign_bytes.h"

#include <gtest/gtest.h>

namespace tessarow::ldapclient {
namespace {

TEST(ForeignBytes, FirstLineWithoutControlsOrBrokenUtf8) {
  struct Case {
    std::string bytes;
    size_t limit;
    std::string line;
  };
  const Case cases[] = {
      {"HTTP/1.1 400 Bad Request\r\nServer: x\r\n", 60, "HTTP/1.1 400 Bad Request"},
      {"no line end", 60, "no line end"},
      {"bell\a, escape\x1b[0m, delete\x7f, tab\tend", 60, "bell, escape[0m, delete, tabend"},
      // C1 controls (U+0085 here) go too; bytes that are no UTF-8 go.
      {"a\xc2\x85z \xff\xfe\xc3(ok", 60, "az (ok"},
      {"caf\xc3\xa9 au lait", 60, "caf\xc3\xa9 au lait"},
      // The cut never splits a character.
      {"caf\xc3\xa9", 4, "caf"},
      {"caf\xc3\xa9", 5, "caf\xc3\xa9"},
      {"\n", 60, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanFirstLine(c.bytes, c.limit), c.line) << c.bytes;
}

TEST(ForeignBytes, TlsRecordsHintAtLdapsOnlyOutsideTls) {
  const std::string alert("\x15\x03\x03\x00\x02\x02\x46", 7);
  EXPECT_EQ(DescribeForeignBytes(alert, false, "dc.keldor.example:389"),
            "it speaks TLS from the first byte; use ldaps://dc.keldor.example:389");
  EXPECT_EQ(DescribeForeignBytes(alert, true, "dc.keldor.example:636"), "its first bytes are 15 03 03 00 02 02 46");
  // A first byte of a TLS record type, but no TLS version after it.
  EXPECT_EQ(DescribeForeignBytes(std::string("\x16\x00", 2), false, "h:1"), "its first bytes are 16 00");
}

}  // namespace
}  // namespace tessarow::ldapclient
