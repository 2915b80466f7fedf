/*
 * Runs cli::ParseFlags over the test tree's alpha command with table-driven cases, and checks each
 * result through Check. Check builds a fresh TestTree for every case, so one case's flag values
 * never reach the next. A case gives the words, the flags that should end up changed with their
 * stored values, the positional words, or an exact error text. The later tests use other parts of
 * the tree: a flag with no letter on other, SetFlagValue on a standalone flag, and EnsureHelpFlag,
 * which has to run before -h is accepted.
 */
#include "cli/flag_parse.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/quote.h"
#include "cli/run.h"
#include "test_tree.h"

namespace cli = tessarow::cli;

namespace {

using Values = std::map<std::string, std::string>;

// One table row. Because error has a default, a case can be written with three braces when parsing
// should succeed.
struct ParseCase {
  std::vector<std::string> words;
  Values changed;                       // flags set, by long name, with their stored value
  std::vector<std::string> positional;
  std::string error{};  // expected error text; empty: parsing succeeds
};

// Parses `words` for `alpha` (name text -n, verbose -v, quick -q, inherited
// config) in a fresh tree and compares every flag and the positional words.
void Check(const ParseCase& c) {
  // A fresh tree is needed because parsing stores values and the changed mark in the tree's own
  // Flag objects, and a shared tree would carry them into later cases.
  cli_test::TestTree tree;
  auto parsed = cli::ParseFlags(tree.alpha, c.words);
  std::string label;
  // Each word is wrapped in brackets so empty words stay visible in failure messages; for example,
  // {"", "-"} gives "[][-]".
  for (const std::string& w : c.words) label += "[" + w + "]";
  // On an expected failure only the exact error text is checked; flag state is not examined.
  if (!c.error.empty()) {
    ASSERT_FALSE(parsed.has_value()) << label;
    EXPECT_EQ(parsed.error().text, c.error) << label;
    return;
  }
  // The error text is streamed only when the assertion fails, so error() is not read from a
  // successful result.
  ASSERT_TRUE(parsed.has_value()) << label << ": " << parsed.error().text;
  EXPECT_EQ(parsed->positional, c.positional) << label;
  Values changed;
  // Only flags marked changed are collected, keyed by long name. A default such as config's
  // "c.yaml" stays out unless the words set it. Inherited flags are read too, so root's persistent
  // config shows up here.
  for (const cli::Flag* flag : cli::LocalFlags(tree.alpha))
    if (flag->changed) changed[std::string(flag->name)] = flag->value;
  for (const cli::Flag* flag : cli::InheritedFlags(tree.alpha))
    if (flag->changed) changed[std::string(flag->name)] = flag->value;
  // The whole map is compared, so a flag changed that the case did not expect also fails.
  EXPECT_EQ(changed, c.changed) << label;
}

// The table shows that "-n=jane" stores "jane" but "-n=" stores "=". It also shows that a letter
// cluster such as "-vnjane" gives the rest of the word to the first text flag in it.
TEST(ParseFlags, LongAndShortForms) {
  const std::vector<ParseCase> cases = {
      {{}, {}, {}},
      {{"--name", "jane"}, {{"name", "jane"}}, {}},
      {{"--name=jane"}, {{"name", "jane"}}, {}},
      {{"--name="}, {{"name", ""}}, {}},
      {{"--name=a=b"}, {{"name", "a=b"}}, {}},
      {{"-n", "jane"}, {{"name", "jane"}}, {}},
      {{"-njane"}, {{"name", "jane"}}, {}},
      {{"-n=jane"}, {{"name", "jane"}}, {}},
      {{"-n="}, {{"name", "="}}, {}},
      {{"-vq"}, {{"verbose", "true"}, {"quick", "true"}}, {}},
      {{"-vnjane"}, {{"verbose", "true"}, {"name", "jane"}}, {}},
      {{"-vn", "jane"}, {{"verbose", "true"}, {"name", "jane"}}, {}},
      {{"-v=false"}, {{"verbose", "false"}}, {}},
      {{"--verbose=false"}, {{"verbose", "false"}}, {}},
      // A text flag takes the next word whatever it is.
      {{"-n", "-v"}, {{"name", "-v"}}, {}},
      {{"--name", "--verbose"}, {{"name", "--verbose"}}, {}},
      {{"--name", "--"}, {{"name", "--"}}, {}},
      // A yes/no flag never takes the next word.
      {{"-v", "false"}, {{"verbose", "true"}}, {"false"}},
      {{"--verbose", "false"}, {{"verbose", "true"}}, {"false"}},
      // The last of several values wins.
      {{"-n", "a", "--name=b", "-nc"}, {{"name", "c"}}, {}},
      // Persistent flags of ancestors are accepted anywhere.
      {{"x", "--config", "f.yaml", "y"}, {{"config", "f.yaml"}}, {"x", "y"}},
  };
  for (const ParseCase& c : cases) Check(c);
}

// "--" ends flag parsing and is itself dropped, but a second "--" after it is kept as a positional
// word. "" and "-" are always positional.
TEST(ParseFlags, PositionalWords) {
  const std::vector<ParseCase> cases = {
      {{"", "-", "plain"}, {}, {"", "-", "plain"}},
      {{"a", "-v", "b"}, {{"verbose", "true"}}, {"a", "b"}},
      {{"--", "-v", "--name", "x"}, {}, {"-v", "--name", "x"}},
      {{"-v", "--", "--"}, {{"verbose", "true"}}, {"--"}},
  };
  for (const ParseCase& c : cases) Check(c);
}

// Six spellings are accepted for each value. Anything else fails, including an empty value, mixed
// case like "tRUE" and a leading space. The expected error is built with cli::Quote, so it follows
// the same quoting rules as the parser.
TEST(ParseFlags, YesNoValues) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"})
    Check({{std::string("--verbose=") + yes}, {{"verbose", "true"}}, {}});
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"})
    Check({{std::string("-v=") + no}, {{"verbose", "false"}}, {}});
  for (const char* bad : {"maybe", "", "tRUE", "yes", "2", " true"})
    Check({{std::string("--verbose=") + bad},
           {},
           {},
           std::string("invalid argument ") + cli::Quote(bad) + " for \"-v, --verbose\" flag: cannot read " +
               cli::Quote(bad) + " as yes/no: invalid syntax"});
}

// The table shows several rules. An unknown long flag is reported only up to its '='. An unknown
// letter is reported with the rest of its cluster, so "-vx" names "-x". The letter is escaped in
// single quotes, and a third leading dash is a syntax error.
TEST(ParseFlags, Failures) {
  const std::vector<ParseCase> cases = {
      {{"--bogus"}, {}, {}, "unknown flag: --bogus"},
      {{"--bogus=1"}, {}, {}, "unknown flag: --bogus"},
      {{"--Name=x"}, {}, {}, "unknown flag: --Name"},
      {{"-xyz"}, {}, {}, "unknown shorthand flag: 'x' in -xyz"},
      {{"-vx"}, {}, {}, "unknown shorthand flag: 'x' in -x"},
      {{"-v="}, {}, {}, "unknown shorthand flag: '=' in -="},
      {{"-h"}, {}, {}, "unknown shorthand flag: 'h' in -h"},  // no help flag until the command runs
      {{"-\x01"}, {}, {}, "unknown shorthand flag: '\\x01' in -\x01"},
      {{"-'"}, {}, {}, "unknown shorthand flag: '\\'' in -'"},
      {{"-\xc3\xa9"}, {}, {}, "unknown shorthand flag: '\\xc3' in -\xc3\xa9"},
      {{"--name"}, {}, {}, "flag needs an argument: --name"},
      {{"-n"}, {}, {}, "flag needs an argument: 'n' in -n"},
      {{"-vn"}, {}, {}, "flag needs an argument: 'n' in -n"},
      {{"---name"}, {}, {}, "bad flag syntax: ---name"},
      {{"--=value"}, {}, {}, "bad flag syntax: --=value"},
      {{"---"}, {}, {}, "bad flag syntax: ---"},
      // The first failure ends parsing.
      {{"--bogus", "--verbose=maybe"}, {}, {}, "unknown flag: --bogus"},
      {{"--verbose=maybe", "--bogus"}, {}, {},
       "invalid argument \"maybe\" for \"-v, --verbose\" flag: cannot read \"maybe\" as yes/no: invalid syntax"},
  };
  for (const ParseCase& c : cases) Check(c);
}

// other's --level has no letter (0). The message for a flag without a letter names it as
// "--no-descriptions" alone, with no "-x, " part.
TEST(ParseFlags, FlagWithoutLetterIsNamedByLongNameAlone) {
  cli_test::TestTree tree;
  auto parsed = cli::ParseFlags(tree.other, std::vector<std::string>{"--level", "5"});
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(tree.other.GetString("level"), "5");
  cli::Flag flag = cli::BoolFlag("no-descriptions", 0, "");
  auto set = cli::SetFlagValue(flag, "x");
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().text,
            "invalid argument \"x\" for \"--no-descriptions\" flag: cannot read \"x\" as yes/no: invalid syntax");
}

// alpha starts with three local flags, so four after two calls shows the second call added
// nothing. "-vh" then sets both flags in one cluster, and the help usage text is made from the
// command's name.
TEST(ParseFlags, HelpFlagOnceRegistered) {
  cli_test::TestTree tree;
  cli::EnsureHelpFlag(tree.alpha);
  cli::EnsureHelpFlag(tree.alpha);  // registering twice adds nothing
  EXPECT_EQ(tree.alpha.localFlags.size(), 4u);
  ASSERT_TRUE(cli::ParseFlags(tree.alpha, std::vector<std::string>{"-vh"}).has_value());
  EXPECT_TRUE(tree.alpha.GetBool("help"));
  EXPECT_EQ(tree.alpha.FindFlag("help")->usage, "help for alpha");
}

}  // namespace
