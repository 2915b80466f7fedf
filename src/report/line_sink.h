// Where a renderer's lines go. A renderer knows its format; the caller knows
// where the bytes go: the process hands it standard output with its
// buffering contract (base/output.h), a test a string.
#pragma once

#include <string>
#include <string_view>

namespace tessarow::report {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // One whole line, without its line feed.
  virtual void Line(std::string_view line) = 0;
};

// Standard output: each line through base::PrintLine, held back while
// nothing waits and written before the process waits or ends.
class StandardOutput final : public LineSink {
 public:
  void Line(std::string_view line) override;
};

// The lines appended to a string, each with its line feed.
class StringLines final : public LineSink {
 public:
  void Line(std::string_view line) override {
    text_ += line;
    text_ += '\n';
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tessarow::report
