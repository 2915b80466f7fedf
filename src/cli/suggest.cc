/*
 * Builds suggestions for a mistyped command word. An available child of the root is suggested when
 * its case-blind edit distance to the word is at most 2, or when the typed word is a case-blind
 * prefix of its name.
 */
#include "cli/suggest.h"

#include <algorithm>
#include <vector>

namespace tessarow::cli {
namespace {

constexpr size_t kSuggestionDistance = 2;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LowerCaseStartsWith(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  return std::ranges::equal(text.substr(0, prefix.size()), prefix, {}, Lower, Lower);
}

}  // namespace

size_t LowerCaseDistance(std::string_view a, std::string_view b, size_t limit) {
  // The distance is at least the difference in length: no need to look at a
  // long word byte by byte.
  const size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // Length 10 against length 3 with limit 2 returns 3 at once.
  if (gap > limit) return limit + 1;
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Only one row of the table is kept; diagonal holds the previous row's value at j-1, saved
    // before row[j] is overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t replace = diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      diagonal = above;
    }
  }
  return std::min(row[b.size()], limit + 1);
}

std::string SuggestionText(const Command& root, std::string_view typed) {
  std::string names;
  for (const auto& child : root.children) {
    if (!IsAvailable(*child)) continue;
    const std::string_view name = child->Name();
    // "biuld" is 2 from "build" and "bu" begins it, so both suggest build; an empty typed word
    // begins every name.
    if (LowerCaseDistance(name, typed, kSuggestionDistance) <= kSuggestionDistance ||
        LowerCaseStartsWith(name, typed)) {
      names += '\t';
      names += name;
      names += '\n';
    }
  }
  if (names.empty()) return names;
  return "\n\nDid you mean this?\n" + names;
}

}  // namespace tessarow::cli
