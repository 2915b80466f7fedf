// Captures what the code under test writes to standard output and standard
// error (file descriptors 1 and 2) while the object lives.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>

namespace cli_test {

class OutputCapture {
 public:
  OutputCapture() {
    for (int i = 0; i < 2; ++i) {
      files_[i] = tmpfile();
      saved_[i] = dup(i + 1);
      dup2(fileno(files_[i]), i + 1);
    }
  }
  ~OutputCapture() { Restore(); }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // Stops capturing; out() and err() then hold what was written.
  void Restore() {
    for (int i = 0; i < 2; ++i) {
      if (files_[i] == nullptr) continue;
      dup2(saved_[i], i + 1);
      close(saved_[i]);
      text_[i] = Read(files_[i]);
      fclose(files_[i]);
      files_[i] = nullptr;
    }
  }
  const std::string& out() { Restore(); return text_[0]; }
  const std::string& err() { Restore(); return text_[1]; }

 private:
  static std::string Read(FILE* file) {
    std::string text;
    char buffer[4096];
    lseek(fileno(file), 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fileno(file), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }

  FILE* files_[2] = {nullptr, nullptr};
  int saved_[2] = {-1, -1};
  std::string text_[2];
};

}  // namespace cli_test
