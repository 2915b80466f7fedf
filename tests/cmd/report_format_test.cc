// The names the -o/--output flag takes.
#include "cmd/report_format.h"

#include <gtest/gtest.h>

namespace tessarow::cmd {
namespace {

TEST(ParseFormat, TheThreeNamesOnly) {
  EXPECT_EQ(ParseFormat("text"), Format::kText);
  EXPECT_EQ(ParseFormat("json"), Format::kJson);
  EXPECT_EQ(ParseFormat("csv"), Format::kCsv);
  for (std::string_view other : {"", "JSON", "jsonl", "csv "}) EXPECT_EQ(ParseFormat(other), std::nullopt) << other;
}

}  // namespace
}  // namespace tessarow::cmd
