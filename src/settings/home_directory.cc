/*
 * Finds the home directory, runs helper programs with their output captured, and cleans paths as
 * text. FindHomeDirectory tries HOME, then the sixth field of the passwd entry that getent prints,
 * then a shell's answer. Each program runs through CaptureOutput, which spawns it with its output
 * on a pipe, reads the pipe to its end and only then waits for the exit status. CleanPath and
 * AbsoluteCleanPath never look at the files a path names.
 */
#include "settings/home_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/unique_fd.h"

extern char** environ;

namespace tessarow::settings {
namespace {

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// Owns posix_spawn file actions.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

HomeLookup CurrentHomeLookup() {
  HomeLookup lookup;
  // An unset HOME leaves `home` as nullopt, while a HOME set to empty text is kept;
  // FindHomeDirectory treats both alike.
  if (const char* home = std::getenv("HOME")) lookup.home = home;
  lookup.uid = getuid();
  return lookup;
}

std::expected<std::string, ReadError> CaptureOutput(const std::vector<std::string>& argv,
                                                    ChildStandardError standardError) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child after exec; the copy dup2 makes on descriptor
  // 1 does not carry the flag, so the child still writes there.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(ReadError{std::string("pipe: ") + std::strerror(errno)});
  base::UniqueFd reading(fds[0]);
  base::UniqueFd writing(fds[1]);
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, writing.get(), 1);
  if (standardError == ChildStandardError::kNullDevice)
    posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &spawn.actions, nullptr, args.data(), environ);
  // Only the child writes now: the end of its output is the end of the pipe.
  writing.Reset();
  if (rc != 0) return std::unexpected(ReadError{argv[0] + ": " + std::strerror(rc)});

  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t got = read(reading.get(), buffer, sizeof buffer);
    // An interrupted read is retried; any other error ends the loop as end of output does, keeping
    // what was read, and the exit status decides the result.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  int status = 0;
  // The child is reaped only after its output is drained; waiting first could block for good once
  // it fills the pipe.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(ReadError{std::string("wait: ") + std::strerror(errno)});
  }
  if (WIFSIGNALED(status)) {
    std::string name = strsignal(WTERMSIG(status));
    // strsignal text such as "Killed" becomes "signal: killed".
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return std::unexpected(ReadError{"signal: " + name});
  }
  if (WEXITSTATUS(status) != 0) return std::unexpected(ReadError{"exit status " + std::to_string(WEXITSTATUS(status))});
  return text;
}

std::expected<std::string, ReadError> FindHomeDirectory(const HomeLookup& lookup) {
  if (lookup.home && !lookup.home->empty()) return *lookup.home;

  // A getent that fails, for instance by exiting with a nonzero status, is returned as the
  // failure; only an entry with fewer than six fields falls through to the shell.
  auto entry = CaptureOutput({"getent", "passwd", std::to_string(lookup.uid)});
  if (!entry) return std::unexpected(entry.error());
  // name:password:uid:gid:gecos:home:shell
  std::string_view rest = TrimSpace(*entry);
  std::vector<std::string_view> fields;
  // Splitting stops after six fields, so the shell field is never split:
  // "u:x:1000:1000::/home/u:/bin/sh" gives fields[5] "/home/u", empty gecos field included.
  while (fields.size() < 6) {
    size_t colon = rest.find(':');
    fields.push_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (fields.size() >= 6) return std::string(fields[5]);

  auto shell = CaptureOutput({"sh", "-c", "cd && pwd"});
  if (!shell) return std::unexpected(shell.error());
  std::string_view home = TrimSpace(*shell);
  if (home.empty()) return std::unexpected(ReadError{"blank output when reading home directory"});
  return std::string(home);
}

std::string CleanPath(std::string_view path) {
  bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels the previous real part; with none left it is kept in a relative path
      // ("a/../../b" gives "../b") and dropped in an absolute one ("/../x" gives "/x").
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(parts[i]);
  }
  return out.empty() ? "." : out;
}

std::string AbsoluteCleanPath(std::string_view path) {
  if (path.starts_with('/')) return CleanPath(path);
  std::string joined;
  // getcwd with a null buffer and size 0 allocates the buffer, which is freed here.
  if (char* cwd = getcwd(nullptr, 0)) {
    joined = cwd;
    std::free(cwd);
  }
  joined.push_back('/');
  joined.append(path);
  return CleanPath(joined);
}

}  // namespace tessarow::settings
