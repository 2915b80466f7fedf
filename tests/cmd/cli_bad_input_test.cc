// Odd argument vectors: every one gets a result or the exact error report,
// and nothing crashes.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "golden_texts.h"

namespace {

using cli_run::ExpectRun;
using cli_run::Label;
using cli_run::Tessarow;

// The longest single word Linux passes to a program (MAX_ARG_STRLEN less the
// terminating byte). Longer words are covered in-process by the cli tests.
constexpr size_t kLongestWord = 128 * 1024 - 1;

// Empty words neither select a command nor count as unknown ones. Only empty words reach root help
// with exit 0, and an empty word between "completion" and "bash" does not stop the descent.
TEST(CliBadInput, EmptyWordsAreNeitherCommandsNorFlags) {
  testing_support::TempDir dir;
  ExpectRun(Tessarow(dir, {"", "", ""}), golden::kRootHelp, "", 0);
  ExpectRun(Tessarow(dir, {"", "-h", ""}), golden::kRootHelp, "", 0);
  ExpectRun(Tessarow(dir, {"", "accounts", "-h"}), golden::kAccountsHelp, "", 0);
  ExpectRun(Tessarow(dir, {"completion", "", "bash", "-h"}), golden::kBashHelp, "", 0);
  ExpectRun(Tessarow(dir, {"help", ""}), golden::kRootHelp, "", 0);
  // An empty word before the cursor is a positional word: no command names then.
  ExpectRun(Tessarow(dir, {"__complete", "", ""}), ":0\n", golden::kEndedDefault, 0);
}

TEST(CliBadInput, ControlCharactersAndInvalidUtf8AreQuotedInErrors) {
  testing_support::TempDir dir;
  using golden::ReportA;
  using golden::UnknownRootCommand;
  // Unknown command words are shown through the Quote rules: control bytes and bytes that are not
  // UTF-8 are escaped, and printable characters outside ASCII are kept.
  ExpectRun(Tessarow(dir, {"\xff\x01\n"}), "", ReportA(UnknownRootCommand(R"("\xff\x01\n")")), 1);
  ExpectRun(Tessarow(dir, {"caf\xc3\xa9"}), "", ReportA(UnknownRootCommand("\"caf\xc3\xa9\"")), 1);
  ExpectRun(Tessarow(dir, {"\x1b[31mred"}), "", ReportA(UnknownRootCommand(R"("\x1b[31mred")")), 1);
  ExpectRun(Tessarow(dir, {"a\"b\\c"}), "", ReportA(UnknownRootCommand(R"("a\"b\\c")")), 1);
  ExpectRun(Tessarow(dir, {"\xe2\x80\x8b" "accounts"}), "", ReportA(UnknownRootCommand(R"("\u200baccounts")")), 1);
  // Flag names are shown as typed; a single flag letter is quoted.
  ExpectRun(Tessarow(dir, {"accounts", "--\xff\n"}), "", golden::ReportB("unknown flag: --\xff\n", golden::kAccountsUsage),
            1);
  // A single flag letter is escaped byte by byte, so only the first byte of a longer character is
  // named.
  ExpectRun(Tessarow(dir, {"accounts", "-\x7f"}), "",
            golden::ReportB("unknown shorthand flag: '\\x7f' in -\x7f", golden::kAccountsUsage), 1);
  ExpectRun(Tessarow(dir, {"accounts", "-\xc3\xa9"}), "",
            golden::ReportB("unknown shorthand flag: '\\xc3' in -\xc3\xa9", golden::kAccountsUsage), 1);
  ExpectRun(Tessarow(dir, {"accounts", "--aws=\x01"}), "",
            golden::ReportB(
                "invalid argument \"\\x01\" for \"-a, --aws\" flag: cannot read \"\\x01\" as yes/no: invalid syntax",
                golden::kAccountsUsage),
            1);
  // The topic list backquotes the tab as typed but double-quotes the escaped bad byte, and the run
  // still exits 0.
  ExpectRun(Tessarow(dir, {"help", "\xff", "\t"}), "",
            "Unknown help topic [\"\\xff\" `\t`]\n" + golden::kRootUsageWithoutHelpFlag, 0);
  // The completion debug line lists the words raw, in brackets, without escaping.
  ExpectRun(Tessarow(dir, {"__complete", "\xff\n", ""}), ":0\n",
            "[Debug] [Error] Unable to find a command for arguments: [\xff\n]\n" + golden::kEndedDefault, 0);
}

TEST(CliBadInput, LongestPossibleWord) {
  testing_support::TempDir dir;
  const std::string word(kLongestWord, 'a');
  ExpectRun(Tessarow(dir, {word}), "", golden::ReportA(golden::UnknownRootCommand("\"" + word + "\"")), 1);
  // Each control byte becomes four characters when quoted, so the expected text is built in a
  // loop, about four times the word's length.
  const std::string controls(kLongestWord, '\x01');
  std::string quoted = "\"";
  for (size_t i = 0; i < kLongestWord; ++i) quoted += "\\x01";
  quoted += "\"";
  ExpectRun(Tessarow(dir, {controls}), "", golden::ReportA(golden::UnknownRootCommand(quoted)), 1);
  // Dropping two letters makes "--" plus name exactly as long as the longest word.
  const std::string name = word.substr(2);
  ExpectRun(Tessarow(dir, {"accounts", "--" + name}), "",
            golden::ReportB("unknown flag: --" + name, golden::kAccountsUsage), 1);
  ExpectRun(Tessarow(dir, {"__complete", word}), ":4\n", golden::kEndedNoFileComp, 0);
  // The long word is consumed as -e's value, so "-" lists accounts' flags. -e itself is left out
  // because it has already been used; the same run with -a repeated at the end of the test leaves
  // out --aws instead.
  ExpectRun(Tessarow(dir, {"__complete", "accounts", "-e", word, "-"}),
            "--config\tconfig file (default is $HOME/config.yaml)\n"
            "--aws\tQuery AWS accounts [no input]\n-a\tQuery AWS accounts [no input]\n"
            "--divvy\tQuery DivvyCloud roles [no input]\n-d\tQuery DivvyCloud roles [no input]\n"
            "--nested\tWith -e, include groups reached through nested groups [no input]\n"
            "--output\tOutput format [text, json or csv]\n-o\tOutput format [text, json or csv]\n:4\n",
            golden::kEndedNoFileComp, 0);
  // -h after a huge flag value still prints accounts' help.
  const auto help = Tessarow(dir, {"accounts", "-e", word, "-h"});
  ExpectRun(help, golden::kAccountsHelp, "", 0);
}

TEST(CliBadInput, HundredThousandWords) {
  testing_support::TempDir dir;
  std::vector<std::string> words(100'000, "w");
  // Only the first unknown word is reported, once.
  ExpectRun(Tessarow(dir, words), "", golden::ReportA(golden::UnknownRootCommand("\"w\"")), 1);

  words.front() = "accounts";
  words.back() = "-h";
  // The trailing -h wins over 99,998 positional words.
  ExpectRun(Tessarow(dir, words), golden::kAccountsHelp, "", 0);

  words.front() = "help";
  words.back() = "w";
  // Every word after "help" is listed as a topic: 99,999 backquoted entries, with the loop
  // starting at the third word because the first entry is already written.
  std::string topics = "[`w`";
  for (size_t i = 2; i < words.size(); ++i) topics += " `w`";
  topics += "]";
  ExpectRun(Tessarow(dir, words), "", "Unknown help topic " + topics + "\n" + golden::kRootUsageWithoutHelpFlag, 0);

  // Repeated -a flags are accepted while completing, and --aws and -a are then absent from the
  // candidates.
  std::vector<std::string> request(100'000, "-a");
  request.front() = "__complete";
  request[1] = "accounts";
  request.back() = "-";
  ExpectRun(Tessarow(dir, request),
            "--config\tconfig file (default is $HOME/config.yaml)\n"
            "--divvy\tQuery DivvyCloud roles [no input]\n-d\tQuery DivvyCloud roles [no input]\n"
            "--email\tEmail of user to query account info [input email]\n"
            "-e\tEmail of user to query account info [input email]\n"
            "--nested\tWith -e, include groups reached through nested groups [no input]\n"
            "--output\tOutput format [text, json or csv]\n-o\tOutput format [text, json or csv]\n:4\n",
            golden::kEndedNoFileComp, 0);
}

}  // namespace
