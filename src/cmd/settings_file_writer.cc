#include "cmd/settings_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/signals_blocked.h"
#include "terminal/interrupt_cleanup.h"

namespace tessarow::cmd {
namespace {

// As many links as the kernel itself follows before giving up.
constexpr int kMaxLinks = 40;

// The directory part of `path`, with its trailing slash; empty for a bare name.
std::string_view DirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view BaseNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::unexpected<std::string> Failure(int error) { return std::unexpected(SystemErrorText(error)); }

// The path that writing `name` would really reach, and whether a file is there.
struct Target {
  std::string path;
  bool exists = false;
};

std::expected<Target, std::string> ResolveTarget(std::string_view name) {
  Target target{std::string(name), false};
  for (int links = 0;; ++links) {
    struct stat info;
    if (lstat(target.path.c_str(), &info) != 0) {
      if (errno == ENOENT) return target;
      return Failure(errno);
    }
    if (S_ISLNK(info.st_mode)) {
      if (links == kMaxLinks) return Failure(ELOOP);
      std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
      ssize_t length;
      while ((length = readlink(target.path.c_str(), link.data(), link.size())) == static_cast<ssize_t>(link.size())) {
        link.resize(link.size() * 2);
      }
      if (length < 0) return Failure(errno);
      link.resize(static_cast<size_t>(length));
      target.path = link.starts_with('/') ? link : std::string(DirectoryOf(target.path)) + link;
      continue;
    }
    if (S_ISDIR(info.st_mode)) return Failure(EISDIR);
    // A device or a pipe cannot be replaced by a file of settings.
    if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
    target.exists = true;
    return target;
  }
}

}  // namespace

std::string SystemErrorText(int error) {
  std::string text = std::strerror(error);
  // Descriptions read as the tail of a sentence: "open config.yaml: is a directory".
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

std::expected<SettingsFileWriter, std::string> SettingsFileWriter::Open(std::string_view name) {
  auto target = ResolveTarget(name);
  if (!target) return std::unexpected(target.error());
  if (target->exists) {
    // The old file must be one we could have written in place; the rename
    // alone would also replace a file that is read-only to us.
    base::UniqueFd probe(open(target->path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!probe) return Failure(errno);
  }

  std::string temporary =
      std::string(DirectoryOf(target->path)) + "." + std::string(BaseNameOf(target->path)) + ".XXXXXX";
  base::UniqueFd file;
  {
    // No signal between creating the file and remembering its name.
    base::SignalsBlocked blocked(base::AllSignals());
    file = base::UniqueFd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) return Failure(errno);
    terminal::RememberPendingFile(temporary);
  }
  int fd = file.get();
  SettingsFileWriter writer(std::move(target->path), std::move(temporary), std::move(file));
  // The umask may have taken bits from mkostemp's 0600; the file gets exactly 0600.
  if (fchmod(fd, 0600) != 0) {
    int error = errno;
    writer.Discard();
    return Failure(error);
  }
  return writer;
}

SettingsFileWriter::SettingsFileWriter(SettingsFileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)),
      firstError_(std::move(other.firstError_)) {}

SettingsFileWriter::~SettingsFileWriter() { Discard(); }

void SettingsFileWriter::Append(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(file_.get(), text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (firstError_.empty()) firstError_ = SystemErrorText(errno);
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

std::expected<void, std::string> SettingsFileWriter::Commit() {
  std::string error = firstError_;
  if (error.empty() && fsync(file_.get()) != 0) error = SystemErrorText(errno);
  if (error.empty()) {
    if (int closed = file_.Close(); closed != 0) error = SystemErrorText(closed);
  }
  if (error.empty() && rename(temporary_.c_str(), target_.c_str()) != 0) error = SystemErrorText(errno);
  if (!error.empty()) {
    Discard();
    return std::unexpected(error);
  }
  terminal::RememberPendingFile({});
  temporary_.clear();
  // The rename itself reaches the disk with the directory; a failure here
  // leaves a complete file either way, so it is not reported.
  std::string directory(DirectoryOf(target_));
  base::UniqueFd dir(open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) fsync(dir.get());
  return {};
}

void SettingsFileWriter::Discard() {
  file_.Reset();
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    terminal::RememberPendingFile({});
    temporary_.clear();
  }
}

}  // namespace tessarow::cmd
