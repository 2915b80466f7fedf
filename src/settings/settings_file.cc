/*
 * Picks a reader by a path's extension, finds a settings file by trying each supported extension
 * in table order, and reads a file whole under a size cap before passing its bytes to the reader.
 * Every failure carries a FileOutcome, so callers can tell a missing file, an unreadable one, an
 * unknown extension and a parse failure apart.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace tessarow::settings {
namespace {

// One supported extension and its reader.
struct Format {
  std::string_view extension;
  Reader reader;
};

// The order is the search order: with both .tessarow.json and .tessarow.ini present, the JSON file
// is the one found.
constexpr std::array<Format, 11> kFormats = {{
    {"json", ReadJson},
    {"toml", ReadToml},
    {"yaml", ReadYaml},
    {"yml", ReadYaml},
    {"properties", ReadProperties},
    {"props", ReadProperties},
    {"prop", ReadProperties},
    {"hcl", ReadHcl},
    {"dotenv", ReadDotenv},
    {"env", ReadDotenv},
    {"ini", ReadIni},
}};

constexpr std::array<std::string_view, kFormats.size()> kExtensions = [] {
  std::array<std::string_view, kFormats.size()> out{};
  for (size_t i = 0; i < kFormats.size(); ++i) out[i] = kFormats[i].extension;
  return out;
}();

FileFailure Unreadable(std::string message) { return FileFailure{FileOutcome::kUnreadable, {std::move(message)}}; }

// Reads errno, so it must be called right after the failing system call.
FileFailure SystemError(std::string_view what) { return Unreadable(std::string(what) + ": " + std::strerror(errno)); }

std::expected<std::string, FileFailure> ReadWhole(const std::string& path) {
  base::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    // A missing file is said in words of its own (as a search that finds
    // none is), so the system's text is not asked for: it cost the start-up
    // of every run without a settings file, TAB presses included, 1,985 of
    // its instructions (callgrind, `tessarow __complete ""`).
    if (errno == ENOENT) return std::unexpected(FileFailure{FileOutcome::kNotFound, {}});
    return std::unexpected(SystemError("open"));
  }
  struct stat info{};
  if (fstat(file.get(), &info) != 0) return std::unexpected(SystemError("stat"));
  // Opening a directory read-only can succeed, so fstat is what rejects it.
  if (S_ISDIR(info.st_mode)) return std::unexpected(Unreadable("is a directory"));
  // st_size is trusted only for regular files; for pipes and devices the cap is enforced while
  // reading, after each chunk.
  if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > kMaxFileBytes)
    return std::unexpected(Unreadable("file too large"));
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(SystemError("read"));
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
    if (bytes.size() > kMaxFileBytes) return std::unexpected(Unreadable("file too large"));
  }
}

}  // namespace

std::span<const std::string_view> SupportedExtensions() { return kExtensions; }

// Only the last path part counts: "/etc/a.d/conf" gives empty text, "x.tar.json" gives "json", and
// ".tessarow" gives "tessarow".
std::string_view ExtensionOf(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  return last.substr(dot + 1);
}

Reader ReaderFor(std::string_view extension) {
  // Matching is exact and case-sensitive, so "JSON" finds no reader.
  for (const Format& format : kFormats)
    if (format.extension == extension) return format.reader;
  return nullptr;
}

std::optional<std::string> FindSettingsFile(std::string_view directory, std::string_view name) {
  std::string base(directory);
  if (!base.ends_with('/')) base.push_back('/');
  base.append(name);
  base.push_back('.');
  for (std::string_view extension : kExtensions) {
    std::string candidate = base + std::string(extension);
    struct stat info{};
    // stat follows links and any failure moves on to the next extension; a file that exists but
    // cannot be opened is still returned, and reading it reports why.
    if (stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return candidate;
  }
  return std::nullopt;
}

std::expected<Mapping, FileFailure> ReadSettingsFile(const std::string& path) {
  Reader reader = ReaderFor(ExtensionOf(path));
  // The extension is checked before the file is opened, so an unsupported name is reported even
  // when no such file exists.
  if (!reader) return std::unexpected(FileFailure{FileOutcome::kUnsupportedExtension, {"unsupported extension"}});
  auto bytes = ReadWhole(path);
  if (!bytes) return std::unexpected(bytes.error());
  ReadResult values = reader(*bytes);
  if (!values) return std::unexpected(FileFailure{FileOutcome::kNotParsed, values.error()});
  return std::move(*values);
}

}  // namespace tessarow::settings
