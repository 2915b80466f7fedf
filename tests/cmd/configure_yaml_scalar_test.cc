/*
 * Checks the writer of double-quoted YAML settings values from four sides: the exact quoted text
 * for a table of values, the shape of a whole settings line, the UTF-8 check that decides which
 * bytes may be written at all, and a round trip in which every quoted value goes into one file and
 * is read back through the settings loader. The table of quoting cases is shared by the exact-text
 * test and the round trip, so a case added to it is checked both ways.
 */
#include "cmd/yaml_quoted_scalar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "configure_settings_readback.h"
#include "support/process.h"

namespace base = tessarow::base;
namespace cmd = tessarow::cmd;

using namespace std::string_literals;

namespace {

struct QuoteCase {
  std::string value;
  std::string quoted;  // written by hand from the double-quoted scalar rules
};

const std::vector<QuoteCase>& QuoteCases() {
  // Built once on the first call and returned by reference, so the loops below that call
  // QuoteCases() on every pass all see one vector. The s suffix on the NUL case makes a
  // std::string of full length; without it the const char* constructor would stop at the NUL.
  static const std::vector<QuoteCase> cases = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {R"(\")", R"("\\\"")"},
      {"a\tb", R"("a\u0009b")"},
      {"line\r", R"("line\u000D")"},
      {"two\nlines", R"("two\u000Alines")"},
      {"nul\0byte"s, R"("nul\u0000byte")"},
      {"\x1b[0m", R"("\u001B[0m")"},
      {"\x1f\x20", R"("\u001F ")"},
      {"del\x7f", R"("del\u007F")"},
      {"\xc2\x80\xc2\x85\xc2\x9f", R"("\u0080\u0085\u009F")"},
      {"\xc2\xa0nbsp", "\"\xc2\xa0nbsp\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"\xef\xbf\xbe\xef\xbf\xbf", R"("\uFFFE\uFFFF")"},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
      {"a\xef\xbb\xbf"
       "b",
       "\"a\xef\xbb\xbf"
       "b\""},  // a byte-order mark inside the text
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"key: value #not a comment", R"("key: value #not a comment")"},
      {"*alias", R"("*alias")"},
      {"&anchor", R"("&anchor")"},
      {"!tag", R"("!tag")"},
      {"'single'", R"("'single'")"},
      {"  spaces  ", R"("  spaces  ")"},
  };
  return cases;
}

TEST(ConfigureYamlScalar, EscapesExactlyTheCharactersThatNeedIt) {
  for (const auto& c : QuoteCases()) {
    // A failure names the value by its byte count rather than its bytes, which can be control
    // characters or NUL.
    EXPECT_EQ(cmd::QuoteYamlScalar(c.value), c.quoted) << "value of " << c.value.size() << " bytes";
  }
}

TEST(ConfigureYamlScalar, SettingsLineIsKeyColonSpaceQuotedValueLineFeed) {
  EXPECT_EQ(cmd::SettingsLine("ldapuser", "jane@keldor.example"), "ldapuser: \"jane@keldor.example\"\n");
  EXPECT_EQ(cmd::SettingsLine("ldappass", "a\"\\\t"), "ldappass: \"a\\\"\\\\\\u0009\"\n");
}

TEST(ConfigureYamlScalar, Utf8CheckRejectsMalformedAndNonShortestForms) {
  // Each text is paired with whether IsValidUtf8 must accept it. Empty text and text holding a NUL
  // pass. Stray, truncated, overlong, surrogate and out-of-range sequences fail.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"ascii", true},
      {"\0"s, true},
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xef\xbf\xbf", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last one
      {"\xff", false},
      {"\xfe", false},
      {"a\x80z", false},  // continuation byte without a lead
      {"\xc3", false},    // cut short
      {"\xe2\x82", false},
      {"\xc3(", false},
      {"\xc0\x80", false},  // overlong NUL
      {"\xc1\xbf", false},
      {"\xe0\x80\xaf", false},  // overlong slash
      {"\xf0\x80\x80\xaf", false},
      {"\xed\xa0\x80", false},  // surrogate half
      {"\xed\xbf\xbf", false},
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xf8\x88\x80\x80\x80", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(base::IsValidUtf8(text), valid) << testing::PrintToString(text);
  }
}

// Every quoted form, put in a settings file, reads back as the value itself.
TEST(ConfigureYamlScalar, EveryQuotedValueReadsBackThroughTheSettingsLoader) {
  testing_support::TempDir dir;
  std::string content;
  std::vector<std::pair<std::string, std::string>> expected;
  // Each table value goes on its own line under the key value0, value1 and so on, all in one file,
  // while expected collects the same key and value pairs in the same order.
  for (size_t i = 0; i < QuoteCases().size(); ++i) {
    std::string key = "value" + std::to_string(i);
    content += cmd::SettingsLine(key, QuoteCases()[i].value);
    expected.emplace_back(key, QuoteCases()[i].value);
  }
  // Values that look like other YAML types once unquoted stay text.
  for (const char* value : {"true", "no", "Off", "~", "null", "0123", "0x1F", "1e3", ".inf", "2001-12-14", "-"}) {
    // Numbering continues from expected.size(). With the 25 table cases, the first of these keys
    // is typed25 and the last is typed35, so no key repeats.
    std::string key = "typed" + std::to_string(expected.size());
    content += cmd::SettingsLine(key, value);
    expected.emplace_back(key, value);
  }
  // WriteFile returns the file's path, which goes to the shared read-back check together with
  // every expected pair in one call.
  settings_readback::ExpectReadBack(dir.WriteFile("config.yaml", content), expected);
}

}  // namespace
