#include "cli/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/suggest.h"
#include "test_tree.h"

namespace cli = tessarow::cli;

namespace {

struct SearchCase {
  std::vector<std::string> words;
  std::string path;                 // command path found; empty when the search fails
  std::vector<std::string> left;    // words left for the command
  std::string error{};
};

void Check(const SearchCase& c) {
  cli_test::TestTree tree;
  auto found = cli::FindCommand(tree.root, c.words);
  std::string label;
  for (const std::string& w : c.words) label += "[" + w + "]";
  if (!c.error.empty()) {
    ASSERT_FALSE(found.has_value()) << label << " found " << cli::CommandPath(*found->command);
    EXPECT_EQ(found.error().text, c.error) << label;
    return;
  }
  ASSERT_TRUE(found.has_value()) << label << ": " << found.error().text;
  EXPECT_EQ(cli::CommandPath(*found->command), c.path) << label;
  EXPECT_EQ(found->words, c.left) << label;
}

TEST(FindCommand, WalksDownByCommandWords) {
  const std::vector<SearchCase> cases = {
      {{}, "prog", {}},
      {{""}, "prog", {""}},
      {{"", "alpha", ""}, "prog alpha", {"", ""}},
      {{"alpha"}, "prog alpha", {}},
      {{"alpha", "x", "y"}, "prog alpha", {"x", "y"}},
      {{"group", "leaf", "x"}, "prog group leaf", {"x"}},
      {{"group", "bogus"}, "prog group", {"bogus"}},  // only the root rejects unknown words
      {{"group", "secret"}, "prog group secret", {}},  // hidden, but found by its name
      {{"b"}, "prog beta", {}},
      {{"alpha", "beta"}, "prog alpha", {"beta"}},
      // Flags and their values are not command words.
      {{"--config", "f", "alpha", "-v"}, "prog alpha", {"--config", "f", "-v"}},
      {{"--config=f", "alpha"}, "prog alpha", {"--config=f"}},
      {{"alpha", "--config", "f"}, "prog alpha", {"--config", "f"}},
      {{"-", "alpha"}, "prog alpha", {"-"}},
      // A flag the command does not know is taken to be followed by its
      // value, and a value with nothing after it ends the search.
      {{"--config", "alpha"}, "prog", {"--config", "alpha"}},
      {{"-h", "alpha"}, "prog", {"-h", "alpha"}},
      {{"-v", "alpha"}, "prog", {"-v", "alpha"}},
      {{"--verbose", "x", "alpha"}, "prog alpha", {"--verbose", "x"}},
      {{"-x", "y", "group", "leaf"}, "prog group leaf", {"-x", "y"}},
      // Known yes/no flags stand alone.
      {{"group", "-a", "leaf"}, "prog group leaf", {"-a"}},
      {{"group", "--all", "leaf"}, "prog group leaf", {"--all"}},
      {{"group", "-ax", "leaf"}, "prog group leaf", {"-ax"}},
      {{"--", "alpha"}, "prog", {"--", "alpha"}},
      {{"group", "--", "leaf"}, "prog group", {"--", "leaf"}},
      // The first equal word goes, even where it stood as a flag's value.
      {{"--config", "alpha", "alpha"}, "prog alpha", {"--config", "alpha"}},
  };
  for (const SearchCase& c : cases) Check(c);
}

TEST(FindCommand, RecordsTheNameItWasCalledBy) {
  cli_test::TestTree tree;
  ASSERT_TRUE(cli::FindCommand(tree.root, std::vector<std::string>{"b"}).has_value());
  EXPECT_EQ(tree.beta.calledAs, "b");
  ASSERT_TRUE(cli::FindCommand(tree.root, std::vector<std::string>{"beta"}).has_value());
  EXPECT_EQ(tree.beta.calledAs, "beta");
}

TEST(FindCommand, RootRejectsUnknownWordsWithSuggestions) {
  const std::vector<SearchCase> cases = {
      {{"zzz"}, "", {}, "unknown command \"zzz\" for \"prog\""},
      {{"x", "alpha"}, "", {}, "unknown command \"x\" for \"prog\""},
      {{"--config", "alpha", "x", "alpha"}, "", {}, "unknown command \"x\" for \"prog\""},
      {{"alph"}, "", {}, "unknown command \"alph\" for \"prog\"\n\nDid you mean this?\n\talpha\n"},
      {{"ALPHA"}, "", {}, "unknown command \"ALPHA\" for \"prog\"\n\nDid you mean this?\n\talpha\n"},
      {{"leaf"}, "", {}, "unknown command \"leaf\" for \"prog\""},
      {{"a\nb"}, "", {}, "unknown command \"a\\nb\" for \"prog\""},
  };
  for (const SearchCase& c : cases) Check(c);
}

TEST(Suggestions, DistanceIgnoresLetterCase) {
  EXPECT_EQ(cli::LowerCaseDistance("accounts", "acounts", 2), 1u);
  EXPECT_EQ(cli::LowerCaseDistance("accounts", "ACCOUNTS", 2), 0u);
  EXPECT_EQ(cli::LowerCaseDistance("accounts", "cacounts", 2), 2u);
  EXPECT_EQ(cli::LowerCaseDistance("members", "mmbrs", 2), 2u);
  EXPECT_EQ(cli::LowerCaseDistance("members", "mbrs", 2), 3u);
  EXPECT_EQ(cli::LowerCaseDistance("help", "", 9), 4u);
  EXPECT_EQ(cli::LowerCaseDistance("help", std::string(1'000'000, 'h'), 2), 3u);
}

TEST(Suggestions, ListsCloseOrPrefixedAvailableChildrenInOrderOfAddition) {
  cli_test::TestTree tree;
  cli::AddCommand(tree.root, {.use = "help [command]", .shortDesc = "Help", .run = cli_test::RecordBody});
  const auto suggest = [&](std::string_view typed) { return cli::SuggestionText(tree.root, typed); };
  EXPECT_EQ(suggest("bta"), "\n\nDid you mean this?\n\tbeta\n");
  EXPECT_EQ(suggest("GR"), "\n\nDid you mean this?\n\tgroup\n");  // prefix, any case
  // Too far from "beta" and "broken", but the beginning of both.
  EXPECT_EQ(suggest("b"), "\n\nDid you mean this?\n\tbeta\n\tbroken\n");
  EXPECT_EQ(suggest("hlp"), "");   // help is never suggested
  EXPECT_EQ(suggest("help"), "");
  EXPECT_EQ(suggest("xyzzy"), "");
  tree.broken.hidden = true;
  EXPECT_EQ(suggest("b"), "\n\nDid you mean this?\n\tbeta\n");
}

}  // namespace
