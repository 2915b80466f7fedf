/*
 * Renders help and usage texts for commands of the test tree and compares whole strings, so every
 * space and the order of sections are fixed. Sections appear only when they have something to
 * show: Aliases, Available Commands, Flags, Global Flags, and the closing "Use ..." line only when
 * commands are listed. HelpText puts the long description, or the short one for solo, before the
 * usage text. The tree has no help flag, so the tests call EnsureHelpFlag where a -h row is
 * wanted.
 */
#include "cli/usage.h"

#include <gtest/gtest.h>

#include "cli/run.h"
#include "test_tree.h"

namespace cli = tessarow::cli;

namespace {

// Children are listed by name, not in the order they were added: broken was added after group but
// comes before it. Root has no body, so its usage line ends in "[command]". Its own persistent
// --config is listed under Flags, not Global Flags. A flag with no letter is indented six spaces
// so its long name lines up with "-h, --help".
TEST(HelpText, RootWithChildrenAndFlags) {
  cli_test::TestTree tree;
  cli::AddCommand(tree.root,
                  {.use = "help [command]", .shortDesc = "Help about any command", .run = cli_test::RecordBody});
  cli::EnsureHelpFlag(tree.root);
  // The root's long text ends in a line holding only " \t", which is dropped here, while its
  // leading newline is kept.
  EXPECT_EQ(cli::HelpText(tree.root),
            "\n"
            "Long text of prog.\n"
            "\n"
            "Usage:\n"
            "  prog [command]\n"
            "\n"
            "Available Commands:\n"
            "  alpha       First command\n"
            "  beta        Second command\n"
            "  broken      Fails\n"
            "  group       A group of commands\n"
            "  help        Help about any command\n"
            "\n"
            "Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n"
            "  -h, --help            help for prog\n"
            "\n"
            "Use \"prog [command] --help\" for more information about a command.\n");
}

// group has no body, so it shows "[command]" and the closing line. The hidden secret is left out,
// and root's config moves to Global Flags.
TEST(UsageText, CommandWithoutBodyListsVisibleChildren) {
  cli_test::TestTree tree;
  cli::EnsureHelpFlag(tree.group);
  EXPECT_EQ(cli::UsageText(tree.group),
            "Usage:\n"
            "  prog group [command]\n"
            "\n"
            "Available Commands:\n"
            "  leaf        A leaf\n"
            "  other       Another leaf\n"
            "\n"
            "Flags:\n"
            "  -a, --all    every one\n"
            "  -h, --help   help for group\n"
            "\n"
            "Global Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n"
            "\n"
            "Use \"prog group [command] --help\" for more information about a command.\n");
}

// Flags are sorted by long name, so quick comes before verbose. A yes/no flag shows neither a type
// nor a default. alpha has no children, so there is no closing "Use" line.
TEST(UsageText, AlignsFlagsAndShowsTextDefaultsOnly) {
  cli_test::TestTree tree;
  EXPECT_EQ(cli::UsageText(tree.alpha),
            "Usage:\n"
            "  prog alpha [flags]\n"
            "\n"
            "Flags:\n"
            "  -n, --name string   name to use\n"
            "  -q, --quick         be quick\n"
            "  -v, --verbose       say more\n"
            "\n"
            "Global Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n");
  // other's text flag shows its default "3". The description column is narrower here because
  // --level string is the longest row.
  EXPECT_EQ(cli::UsageText(tree.other),
            "Usage:\n"
            "  prog group other [flags]\n"
            "\n"
            "Flags:\n"
            "      --level string   how deep (default \"3\")\n"
            "\n"
            "Global Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n");
}

// The command's own name comes first in the Aliases list.
TEST(UsageText, AliasesAndUsageLineVariants) {
  cli_test::TestTree tree;
  cli::EnsureHelpFlag(tree.beta);
  EXPECT_EQ(cli::UsageText(tree.beta),
            "Usage:\n"
            "  prog beta [flags]\n"
            "\n"
            "Aliases:\n"
            "  beta, b\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for beta\n"
            "\n"
            "Global Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n");
  // plainUsageLine drops " [flags]", and a use that already contains "[flags]" does not get it a
  // second time.
  tree.beta.plainUsageLine = true;
  EXPECT_EQ(cli::UsageLine(tree.beta), "prog beta");
  tree.leaf.use = "leaf [flags] <file>";
  EXPECT_EQ(cli::UsageLine(tree.leaf), "prog group leaf [flags] <file>");

  // solo has no parent and no flags, so its usage line is just its name.
  cli::Command solo{.use = "solo", .shortDesc = "Alone", .run = cli_test::RecordBody};
  EXPECT_EQ(cli::UsageText(solo), "Usage:\n  solo\n");  // no flags, no " [flags]"
  EXPECT_EQ(cli::HelpText(solo), "Alone\n\nUsage:\n  solo\n");
}

// The hidden child is not listed, but its 21-letter name still widens the column so that "leaf"
// gets eighteen spaces.
TEST(UsageText, NameColumnFitsTheLongestChildHiddenOnesIncluded) {
  cli_test::TestTree tree;
  tree.secret.use = "averyveryverylongname";
  EXPECT_EQ(cli::UsageText(tree.group),
            "Usage:\n"
            "  prog group [command]\n"
            "\n"
            "Available Commands:\n"
            "  leaf                  A leaf\n"
            "  other                 Another leaf\n"
            "\n"
            "Flags:\n"
            "  -a, --all   every one\n"
            "\n"
            "Global Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n"
            "\n"
            "Use \"prog group [command] --help\" for more information about a command.\n");
}

// With every child hidden and no body, the line after "Usage:" is empty, and the command and "Use"
// sections disappear.
TEST(UsageText, GroupWithoutAvailableChildrenShowsNoCommandSections) {
  cli_test::TestTree tree;
  tree.leaf.hidden = true;
  tree.other.hidden = true;
  EXPECT_EQ(cli::UsageText(tree.group),
            "Usage:\n"
            "\n"
            "Flags:\n"
            "  -a, --all   every one\n"
            "\n"
            "Global Flags:\n"
            "      --config string   settings file (default \"c.yaml\")\n");
  // Nor is the group itself available any more.
  EXPECT_FALSE(cli::IsAvailable(tree.group));
}

}  // namespace
