/*
 * Parses flag words into a command's flags. ParseFlags walks the words once, sending each "--"
 * word to ParseLong and each other dash word to ParseCluster. The three functions share the index
 * `next`, so when a flag takes the following word as its value, the loop skips that word.
 * SetFlagValue is where every flag gets its text: it checks yes/no values and marks the flag
 * changed.
 */
#include "cli/flag_parse.h"

#include <array>

#include "cli/quote.h"

namespace tessarow::cli {
namespace {

std::expected<bool, std::string> ParseBool(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kTrue{"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kFalse{"0", "f", "F", "FALSE", "false", "False"};
  for (std::string_view t : kTrue)
    if (value == t) return true;
  for (std::string_view f : kFalse)
    if (value == f) return false;
  return std::unexpected("cannot read " + Quote(value) + " as yes/no: invalid syntax");
}

std::unexpected<Error> Fail(std::string text) { return std::unexpected(Error{std::move(text)}); }

// "'x' in -xyz": a letter and the rest of its cluster, as errors show them.
std::string InCluster(char letter, std::string_view remainder) {
  std::string text = QuoteLetter(letter);
  text += " in -";
  text += remainder;
  return text;
}

// Reads one cluster of short names ("-abc", "-ejane", "-a=false"); `next`
// is the index of the word after it and advances when a value is taken from it.
std::expected<void, Error> ParseCluster(Command& command, std::string_view cluster,
                                        std::span<const std::string> words, size_t& next) {
  // `at` advances only over yes/no letters; any other letter takes the rest of the cluster or the
  // next word, which ends the cluster. For -abc with a and b yes/no and c not, a and b become true
  // and c gets the next word.
  for (size_t at = 0; at < cluster.size();) {
    const std::string_view remainder = cluster.substr(at);
    const char letter = remainder[0];
    Flag* flag = command.FindShorthand(letter);
    if (flag == nullptr) return Fail("unknown shorthand flag: " + InCluster(letter, remainder));
    // "-a=false" gives "false" to a, yes/no or not, and nothing after it in the cluster is read.
    if (remainder.size() > 2 && remainder[1] == '=') return SetFlagValue(*flag, remainder.substr(2));
    if (flag->kind == FlagKind::kBool) {
      if (auto set = SetFlagValue(*flag, "true"); !set) return set;
      ++at;
      continue;
    }
    if (remainder.size() > 1) return SetFlagValue(*flag, remainder.substr(1));
    if (next < words.size()) return SetFlagValue(*flag, words[next++]);
    return Fail("flag needs an argument: " + InCluster(letter, remainder));
  }
  return {};
}

// Reads one "--name", "--name=value" or "--name value" word.
std::expected<void, Error> ParseLong(Command& command, const std::string& word, std::span<const std::string> words,
                                     size_t& next) {
  const std::string_view body = std::string_view(word).substr(2);
  // The word "--" is handled earlier, so body is never empty here; "---x" and "--=x" are refused.
  if (body[0] == '-' || body[0] == '=') return Fail("bad flag syntax: " + word);
  const size_t eq = body.find('=');
  const std::string_view name = body.substr(0, eq);
  Flag* flag = command.FindFlag(name);
  if (flag == nullptr) return Fail("unknown flag: --" + std::string(name));
  // A value after "=" is passed as given, so "--name=" sets the empty text, which a yes/no flag
  // then refuses.
  if (eq != std::string_view::npos) return SetFlagValue(*flag, body.substr(eq + 1));
  if (flag->kind == FlagKind::kBool) return SetFlagValue(*flag, "true");
  if (next < words.size()) return SetFlagValue(*flag, words[next++]);
  return Fail("flag needs an argument: " + word);
}

}  // namespace

std::string FlagDisplayName(const Flag& flag) {
  std::string name;
  if (flag.shorthand != 0) {
    name.push_back('-');
    name.push_back(flag.shorthand);
    name += ", ";
  }
  name += "--";
  name += flag.name;
  return name;
}

std::expected<void, Error> SetFlagValue(Flag& flag, std::string_view value) {
  if (flag.kind == FlagKind::kBool) {
    auto parsed = ParseBool(value);
    if (!parsed)
      return Fail("invalid argument " + Quote(value) + " for " + Quote(FlagDisplayName(flag)) + " flag: " +
                  parsed.error());
    // Every accepted spelling collapses to one of two texts, so "T" and "1" are both stored as
    // "true".
    flag.value = *parsed ? "true" : "false";
  } else {
    flag.value = value;
  }
  flag.changed = true;
  return {};
}

std::expected<ParsedWords, Error> ParseFlags(Command& command, std::span<const std::string> words) {
  ParsedWords parsed;
  size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next++];
    // An empty word and a lone "-" count as positional.
    if (word.size() < 2 || word[0] != '-') {
      parsed.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      parsed.sawTerminator = true;
      // Every word after "--" is positional, even one that starts with a dash.
      parsed.positional.insert(parsed.positional.end(), words.begin() + static_cast<ptrdiff_t>(next), words.end());
      break;
    }
    auto step = word[1] == '-' ? ParseLong(command, word, words, next)
                               : ParseCluster(command, std::string_view(word).substr(1), words, next);
    if (!step) return std::unexpected(std::move(step.error()));
  }
  return parsed;
}

}  // namespace tessarow::cli
