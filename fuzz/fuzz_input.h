// Small helpers the fuzz targets share: splitting the input into words and
// a check that stops the run loudly when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at NUL bytes into at most `limit` words (the rest of the
// input stays in the last word).
inline std::vector<std::string> SplitWords(std::string_view input, size_t limit) {
  std::vector<std::string> words;
  while (words.size() + 1 < limit) {
    size_t nul = input.find('\0');
    if (nul == std::string_view::npos) break;
    words.emplace_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  words.emplace_back(input);
  return words;
}

// A property the target checks failed: a crash the fuzzer records with its input.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace fuzzing
