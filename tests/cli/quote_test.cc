#include "cli/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli = tessarow::cli;

namespace {

struct QuoteCase {
  std::string text;
  std::string quoted;
};

TEST(Quote, EscapesWhatCannotBeReadBack) {
  const std::vector<QuoteCase> cases = {
      {"", R"("")"},
      {"bogus", R"("bogus")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"it's", R"("it's")"},
      {"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
      {std::string("\x00\x01\x1b\x1f", 4), R"("\x00\x01\x1b\x1f")"},
      {"\x7f", R"("\x7f")"},
      // Bytes that are not UTF-8: stray, truncated, overlong, surrogate,
      // beyond U+10FFFF; each bad byte on its own.
      {"\xff", R"("\xff")"},
      {"a\xc3", R"("a\xc3")"},
      {"\xe2\x82", R"("\xe2\x82")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      // Printable characters beyond ASCII stay as they are.
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xe2\x82\xac", "\"\xe2\x82\xac\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
      // Characters that cannot be printed: C1 control, no-break space, zero
      // width space, line separator, byte order mark, private use, a plane-1
      // format character, a noncharacter and a tag.
      {"\xc2\x85", R"("\u0085")"},
      {"\xc2\xa0", R"("\u00a0")"},
      {"\xe2\x80\x8b", R"("\u200b")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xee\x80\x80", R"("\ue000")"},
      {"\xf0\x9d\x85\xb3", R"("\U0001d173")"},
      {"\xf0\x9f\xbf\xbf", R"("\U0001ffff")"},
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(cli::Quote(c.text), c.quoted) << "text: " << c.text;
}

TEST(Quote, LetterUsesSingleQuotes) {
  EXPECT_EQ(cli::QuoteLetter('x'), "'x'");
  EXPECT_EQ(cli::QuoteLetter('\''), R"('\'')");
  EXPECT_EQ(cli::QuoteLetter('"'), R"('"')");
  EXPECT_EQ(cli::QuoteLetter('\\'), R"('\\')");
  EXPECT_EQ(cli::QuoteLetter('\t'), R"('\t')");
  EXPECT_EQ(cli::QuoteLetter('\x01'), R"('\x01')");
  EXPECT_EQ(cli::QuoteLetter('\xc3'), R"('\xc3')");  // one byte of a longer character
}

TEST(Quote, ListsWordsAsTheyAre) {
  EXPECT_EQ(cli::FormatList(std::vector<std::string>{}), "[]");
  EXPECT_EQ(cli::FormatList(std::vector<std::string>{"bogus"}), "[bogus]");
  EXPECT_EQ(cli::FormatList(std::vector<std::string>{"a", "", "b c"}), "[a  b c]");
}

TEST(Quote, TopicListBackquotesUnlessThatWouldMislead) {
  const std::vector<QuoteCase> cases = {
      {"bogus", "`bogus`"},
      {"", "``"},
      {"tab\there", "`tab\there`"},
      {"caf\xc3\xa9", "`caf\xc3\xa9`"},
      {"say \"hi\"", "`say \"hi\"`"},
      {"back`quote", R"("back`quote")"},
      {"line\nend", R"("line\nend")"},
      {"\x7f", R"("\x7f")"},
      {"\xc2\x85", R"("\u0085")"},
      {"\xff", R"("\xff")"},
  };
  for (const QuoteCase& c : cases)
    EXPECT_EQ(cli::FormatTopicList(std::vector<std::string>{c.text}), "[" + c.quoted + "]") << "word: " << c.text;
  EXPECT_EQ(cli::FormatTopicList(std::vector<std::string>{"a", "b`"}), "[`a` \"b`\"]");
}

}  // namespace
