#include "ldapclient/filter.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/test_bytes.h"

namespace tessarow::ldapclient {
namespace {

using test_bytes::Bytes;
using test_bytes::Hex;

std::string Compiled(std::string_view text) {
  std::string out;
  auto compiled = CompileFilter(text, out);
  EXPECT_TRUE(compiled) << text << ": " << (compiled ? "" : compiled.error().Text());
  return Hex(out);
}

TEST(Filter, CompilesEachKindOfFilter) {
  struct Case {
    std::string text;
    std::string octets;
  };
  const Case cases[] = {
      // The group search of the account reports: 41 octets.
      {"(&(objectClass=group)(cn=AWS SSO*))",
       "A0 27 A3 14 04 0B 'objectClass' 04 05 'group' A4 0F 04 02 'cn' 30 09 80 07 'AWS SSO'"},
      {"(cn=*)", "87 02 'cn'"},
      {"(cn=*a*b*)", "A4 0C 04 02 'cn' 30 06 81 01 'a' 81 01 'b'"},
      {"(cn=a*b*c)", "A4 0F 04 02 'cn' 30 09 80 01 'a' 81 01 'b' 82 01 'c'"},
      {"(cn=*x)", "A4 09 04 02 'cn' 30 03 82 01 'x'"},
      {"(cn=**)", "A4 06 04 02 'cn' 30 00"},
      {"(cn=)", "A3 06 04 02 'cn' 04 00"},
      {"(mail=a\\2Ab\\28\\29\\5C\\00)", "A3 0F 04 04 'mail' 04 07 'a*b()' 5C 00"},
      {"(cn=\\2a)", "A3 07 04 02 'cn' 04 01 2A"},  // an escaped asterisk is no presence test
      {"(cn=a\\2a*)", "A4 0A 04 02 'cn' 30 04 80 02 'a*'"},
      {"(|(a=1)(!(b>=2)))", "A1 12 A3 06 04 01 'a' 04 01 '1' A2 08 A5 06 04 01 'b' 04 01 '2'"},
      {"(a<=z)", "A6 06 04 01 'a' 04 01 'z'"},
      {"(a~=z)", "A8 06 04 01 'a' 04 01 'z'"},
      {"(a>=*)", "A5 06 04 01 'a' 04 01 '*'"},
      {"(cn:caseExactMatch:=Fred)", "A9 1A 81 0E 'caseExactMatch' 82 02 'cn' 83 04 'Fred'"},
      {"(cn:dn:=x)", "A9 0A 82 02 'cn' 83 01 'x' 84 01 01"},
      {"(:dn:2.4.6:=x)", "A9 0D 81 05 '2.4.6' 83 01 'x' 84 01 01"},
      {"(cn=J\xC3\xBCrgen)", "A3 0D 04 02 'cn' 04 07 'J' C3 BC 'rgen'"},
      {"(cn;lang-de=x)", "A3 0F 04 0A 'cn;lang-de' 04 01 'x'"},
      {"(&)", "A0 00"},
      {"(cn=" + std::string(200, 'x') + ")", "A3 81 CF 04 02 'cn' 04 81 C8 '" + std::string(200, 'x') + "'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compiled(c.text), Hex(Bytes(c.octets))) << c.text;
}

TEST(Filter, TheTwoFixedErrorTexts) {
  struct Case {
    std::string text;
    std::string cause;
  };
  const Case cases[] = {
      {"", "ldap: filter does not start with an '('"},
      {"cn=x", "ldap: filter does not start with an '('"},
      {" (cn=x)", "ldap: filter does not start with an '('"},
      {"(mail=a\xFF" "b)", "ldap: error reading rune at position 7"},
      {"(mail=\xEF\xBF\xBD)", "ldap: error reading rune at position 6"},  // U+FFFD itself
      {"(cn=\xC0\x80)", "ldap: error reading rune at position 4"},        // overlong
      {"(cn=\xED\xA0\x80)", "ldap: error reading rune at position 4"},    // surrogate
      {"(cn=\xF4\x90\x80\x80)", "ldap: error reading rune at position 4"},  // above U+10FFFF
      {"(cn=ok\xE2\x82", "ldap: error reading rune at position 6"},       // cut short
      {"(c\x80n=x)", "ldap: error reading rune at position 2"},
      {"(&(a=b)(\xFE=x))", "ldap: error reading rune at position 8"},
      {"(cn=\\\xFF" "0)", "ldap: error reading rune at position 5"},
  };
  for (const Case& c : cases) {
    std::string out;
    auto compiled = CompileFilter(c.text, out);
    ASSERT_FALSE(compiled) << c.text;
    EXPECT_EQ(compiled.error().Text(), "LDAP Result Code 201 \"Filter Compile Error\": " + c.cause) << c.text;
  }
}

TEST(Filter, MalformedTextsFailWithCode201) {
  const char* texts[] = {"(cn=x", "(cn=x))", "(cn)", "(cn=\\zz)", "(cn=\\4)", "(!(a=b)(c=d))", "(=x)",
                         "(&(a=b)", "(a~x)", "(cn:=x", "(:=x)", "((a=b))"};
  for (const char* text : texts) {
    std::string out;
    auto compiled = CompileFilter(text, out);
    ASSERT_FALSE(compiled) << text;
    EXPECT_EQ(compiled.error().code(), kFilterCompileError) << text;
    EXPECT_EQ(compiled.error().cause().rfind("ldap: ", 0), 0u) << text;
  }
}

// `count` nested copies of `open` (such as "(&") around `inner`, closed.
std::string Nested(std::string_view open, int count, std::string_view inner) {
  std::string text;
  for (int i = 0; i < count; ++i) text += open;
  text += inner;
  text.append(static_cast<size_t>(count), ')');
  return text;
}

// A filter compiles only as deep as the BER decoder reads (64 constructed
// levels): what compiles is one whole element to it, what does not is
// refused at the parenthesis that opens the level too many.
TEST(Filter, NestsNoDeeperThanTheDecoderReads) {
  struct Case {
    std::string text;
    std::string cause;  // empty: it compiles
  };
  const Case cases[] = {
      {Nested("(&", 63, "(cn=x)"), ""},  // 63 ANDs and the equality: 64 levels
      {Nested("(&", 64, "(cn=x)"), "ldap: filter nested more than 64 levels deep at position 128"},
      {Nested("(|", 62, "(cn=x*)"), ""},  // substrings take two levels
      {Nested("(|", 63, "(cn=x*)"), "ldap: filter nested more than 64 levels deep at position 126"},
      {Nested("(!", 64, "(cn=*)"), ""},  // a presence test is one primitive
      {Nested("(!", 65, "(cn=*)"), "ldap: filter nested more than 64 levels deep at position 128"},
      {Nested("(&", 64, "(cn:=x)"), "ldap: filter nested more than 64 levels deep at position 128"},
      {Nested("(&", 64, ""), ""},
      {Nested("(&", 65, ""), "ldap: filter nested more than 64 levels deep at position 128"},
      // Once found by fuzzing: it compiled, and the decoder refused it.
      {Nested("(&", 117, ""), "ldap: filter nested more than 64 levels deep at position 128"},
      {Nested("(&", 100000, ""), "ldap: filter nested more than 64 levels deep at position 128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 160));
    std::string out;
    auto compiled = CompileFilter(c.text, out);
    if (!c.cause.empty()) {
      ASSERT_FALSE(compiled);
      EXPECT_EQ(compiled.error().Text(), "LDAP Result Code 201 \"Filter Compile Error\": " + c.cause);
      continue;
    }
    ASSERT_TRUE(compiled) << compiled.error().Text();
    ber::Element filter;
    auto used = ber::DecodeElement(out, filter);
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(*used, out.size());
  }
}

TEST(Filter, EscapingMakesOutsideValuesLiteral) {
  EXPECT_EQ(EscapeFilterValue("a\\b*c(d)e"), "a\\5Cb\\2Ac\\28d\\29e");
  EXPECT_EQ(EscapeFilterValue(std::string("x\0y", 3)), "x\\00y");
  EXPECT_EQ(EscapeFilterValue("J\xC3\xBCrgen \xFF"), "J\xC3\xBCrgen \xFF");  // other bytes untouched
  EXPECT_EQ(EscapeFilterValue(""), "");

  // A DN with an escaped comma keeps its backslash, sent as \5C.
  std::string dn = "CN=Doe\\, Jane,OU=People,DC=keldor,DC=example";
  EXPECT_EQ(Compiled("(distinguishedName=" + EscapeFilterValue(dn) + ")"),
            Hex(Bytes("A3 41 04 11 'distinguishedName' 04 2C '" + dn + "'")));
  // An escaped prefix keeps a wildcard appended after it.
  EXPECT_EQ(Compiled("(cn=" + EscapeFilterValue("AWS SSO (1)") + "*)"),
            Hex(Bytes("A4 13 04 02 'cn' 30 0D 80 0B 'AWS SSO (1)'")));
}

// A look-up by DN is built without its text, so it must match what the text
// compiles to, byte for byte, and fail as the text fails.
TEST(Filter, ALookUpByDnIsItsTextCompiled) {
  const std::string dns[] = {
      "CN=Doe\\, Jane,OU=People,DC=keldor,DC=example",
      "CN=a*b(c)d\\e,DC=k",
      std::string("CN=nul\0here,DC=k", 15),
      "CN=J\xC3\xBCrgen \xF0\x9F\x98\x80,DC=k",
      "",
      "CN=" + std::string(300, 'x'),  // lengths in the long form
      "CN=\xFF,DC=k",                 // not UTF-8: the error's position is in the text
      "CN=x \xEF\xBF\xBD",            // U+FFFD
      "CN=\xC3",                      // cut short
  };
  for (const std::string& dn : dns) {
    for (std::string_view objectClass : {"user", "group"}) {
      std::string direct = "kept";  // appended to, as a search buffer is
      std::string viaText = "kept";
      auto built = SearchFilter::EntryByDn(objectClass, dn).AppendBer(direct);
      auto compiled = CompileFilter(EntryByDnText(objectClass, dn), viaText);
      ASSERT_EQ(built.has_value(), compiled.has_value()) << Hex(dn);
      if (built) {
        EXPECT_EQ(Hex(direct), Hex(viaText)) << Hex(dn);
      } else {
        EXPECT_EQ(built.error().Text(), compiled.error().Text()) << Hex(dn);
      }
    }
  }
  // Written out once: the escaped comma's backslash is sent as itself.
  std::string direct;
  ASSERT_TRUE(SearchFilter::EntryByDn("user", "CN=Doe\\, Jane,DC=k").AppendBer(direct));
  EXPECT_EQ(Hex(direct), Hex(Bytes("A0 3E A3 13 04 0B 'objectClass' 04 04 'user'"
                                   " A3 27 04 11 'distinguishedName' 04 12 'CN=Doe\\, Jane,DC=k'")));
  std::string failed;
  auto broken = SearchFilter::EntryByDn("user", "CN=\xFF").AppendBer(failed);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().Text(),
            "LDAP Result Code 201 \"Filter Compile Error\": ldap: error reading rune at position 42");
}

// Entries read in bulk by DN are asked for by a filter built without its
// text: the same octets as the text compiled, the same failure.
TEST(Filter, EntriesByDnAreTheirTextCompiled) {
  const std::string_view user[] = {"user"};
  const std::string_view userOrGroup[] = {"user", "group"};
  const std::string long1 = "CN=" + std::string(300, 'x');
  const std::vector<std::vector<std::string_view>> lists = {
      {"CN=Doe\\, Jane,OU=People,DC=keldor,DC=example"},
      {"CN=a*b(c)d\\e,DC=k", "CN=J\xC3\xBCrgen \xF0\x9F\x98\x80,DC=k", long1, ""},
      {"CN=ok,DC=k", "CN=\xFF,DC=k"},  // not UTF-8: the error's position is in the text
  };
  for (const std::vector<std::string_view>& dns : lists) {
    for (std::span<const std::string_view> classes : {std::span<const std::string_view>(user),
                                                      std::span<const std::string_view>(userOrGroup)}) {
      std::string direct = "kept";
      std::string viaText = "kept";
      auto built = SearchFilter::EntriesByDn(classes, dns).AppendBer(direct);
      auto compiled = CompileFilter(EntriesByDnText(classes, dns), viaText);
      ASSERT_EQ(built.has_value(), compiled.has_value()) << Hex(std::string(dns.back()));
      if (built) {
        EXPECT_EQ(Hex(direct), Hex(viaText));
      } else {
        EXPECT_EQ(built.error().Text(), compiled.error().Text());
      }
    }
  }
  // Written out once: two classes and two DNs.
  const std::string_view two[] = {"CN=a", "CN=b"};
  EXPECT_EQ(EntriesByDnText(userOrGroup, two),
            "(&(|(objectClass=user)(objectClass=group))(|(distinguishedName=CN=a)(distinguishedName=CN=b)))");
  std::string direct;
  ASSERT_TRUE(SearchFilter::EntriesByDn(userOrGroup, two).AppendBer(direct));
  EXPECT_EQ(Hex(direct), Hex(Bytes("A0 65 A1 2B A3 13 04 0B 'objectClass' 04 04 'user'"
                                   " A3 14 04 0B 'objectClass' 04 05 'group'"
                                   " A1 36 A3 19 04 11 'distinguishedName' 04 04 'CN=a'"
                                   " A3 19 04 11 'distinguishedName' 04 04 'CN=b'")));
}

}  // namespace
}  // namespace tessarow::ldapclient
