// Replacing the settings file whole: the lines go to a new temporary file
// beside it, which takes the file's place only once every line is written,
// so an interrupted or failed set-up leaves the old file as it was.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace tessarow::cmd {

// One replacement of one file, from the check before the first line to the
// rename after the last. Error texts are the system's descriptions.
class SettingsFileWriter {
 public:
  // Follows `name` through symbolic links to the file to replace; fails when
  // that is a directory or another non-regular file, or an existing file we
  // may not write; then creates the temporary file (mode 0600) in the
  // target's directory and remembers it for the interrupt handler.
  static std::expected<SettingsFileWriter, std::string> Open(std::string_view name);

  SettingsFileWriter(SettingsFileWriter&& other) noexcept;
  SettingsFileWriter& operator=(SettingsFileWriter&&) = delete;
  ~SettingsFileWriter();  // discards unless committed

  // Writes `text` to the temporary file. A failure is kept for Commit and
  // does not stop later writes.
  void Append(std::string_view text);

  // Reports the first write failure, else flushes the file to disk and
  // renames it over the target. On failure the temporary file is removed.
  std::expected<void, std::string> Commit();

  // Removes the temporary file; the target stays as it was.
  void Discard();

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }

 private:
  SettingsFileWriter(std::string target, std::string temporary, base::UniqueFd file)
      : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

  std::string target_;     // the file that is replaced, links followed
  std::string temporary_;  // empty once committed or discarded
  base::UniqueFd file_;    // the temporary file, open until committed or discarded
  std::string firstError_;
};

// The system's description of `error` as it follows a "verb name:" prefix.
std::string SystemErrorText(int error);

}  // namespace tessarow::cmd
