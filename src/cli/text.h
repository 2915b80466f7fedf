// A text of the command tree: a string literal it points at, or a text built
// at run time that it keeps.
#pragma once

#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tessarow::cli {

// The tree is built whole at every start, TAB presses included, and nearly
// all its texts (names, descriptions, flag usages) are literals: pointing at
// them instead of copying each into a std::string took 17,538 instructions
// off `tessarow __complete ""` (224,893, callgrind). The few texts made at
// run time (those that name the root, a help flag's usage) are kept, so a
// std::string given here never dangles.
class Text {
 public:
  Text() = default;
  // A string literal: static storage, so it is only pointed at. (Any char
  // array binds here; give one that lives as long as the tree.)
  template <size_t N>
  Text(const char (&literal)[N]) : view_(literal, N - 1) {}
  // A text built at run time: kept, and shared by the copies of this Text.
  Text(std::string built) : kept_(std::make_shared<const std::string>(std::move(built))), view_(*kept_) {}
  // Copied even where it could be moved from: a moved-from Text would still
  // point at the kept text it gave away.
  Text(const Text&) = default;
  Text& operator=(const Text&) = default;

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  bool empty() const { return view_.empty(); }
  size_t size() const { return view_.size(); }

  friend bool operator==(const Text& a, const Text& b) { return a.view_ == b.view_; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) { return a.view_ <=> b.view_; }

 private:
  std::shared_ptr<const std::string> kept_;  // null for a literal
  std::string_view view_;
};

}  // namespace tessarow::cli
