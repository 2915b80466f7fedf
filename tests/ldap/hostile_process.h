// The real binary as a child process whose standard output and error go to
// files (a report line of a hundred megabytes needs no pipe pumping), whose
// PID is known while it runs (to look at /proc/<pid>), and whose peak memory
// is taken from wait4 when it ends. That peak includes the private memory the
// test process holds when it starts the child, so tests start children while
// holding little.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

extern char** environ;

namespace hostile_testing {

// A guard against a hung child, not a measure of speed.
inline constexpr std::chrono::seconds kPatience{120};

// What a finished child left behind.
struct ChildResult {
  std::string out;
  std::string err;
  int status = -1;   // exit status, -1 when a signal ended it
  int signal = 0;
  long maxRssKb = 0;  // peak resident memory
};

// True in a build with AddressSanitizer, whose own memory use makes peak
// resident memory say nothing about the program's.
inline constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

class TessarowChild {
 public:
  // `env` sets variables (nullopt: unsets them) over the test's own
  // environment, from which the three settings variables are removed.
  TessarowChild(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
                const std::string& cwd) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry = *e;
      size_t eq = entry.find('=');
      if (eq == std::string_view::npos) continue;
      vars.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    for (const char* name : {"LDAPUSER", "LDAPPASS", "LDAPSERV", "BASH_COMP_DEBUG_FILE"}) vars.erase(name);
    for (const auto& [name, value] : env) {
      if (value) {
        vars[name] = *value;
      } else {
        vars.erase(name);
      }
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : vars) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {TESSAROW_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    outPath_ = dir_.path() + "/out";
    errPath_ = dir_.path() + "/err";
    // fork, not posix_spawn: a child started by vfork takes the parent's
    // peak memory into its own record at exec, while a forked one takes only
    // the parent's present private memory, which the tests keep small and
    // which is handed back to the system first.
    malloc_trim(0);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      int in = open("/dev/null", O_RDONLY);
      int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }

  ~TessarowChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  TessarowChild(const TessarowChild&) = delete;
  TessarowChild& operator=(const TessarowChild&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for the child to end (killing it after kPatience), then reads
  // what it wrote.
  ChildResult Wait() { return Reap(false); }
  // Ends the child now.
  ChildResult Kill() { return Reap(true); }

 private:
  ChildResult Reap(bool now) {
    ChildResult result;
    int status = 0;
    rusage usage{};
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    if (now) kill(pid_, SIGKILL);
    for (;;) {
      pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) break;
      if (done < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
      if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
      timespec pause{0, 2'000'000};
      nanosleep(&pause, nullptr);
    }
    pid_ = -1;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.maxRssKb = usage.ru_maxrss;
    result.out = testing_support::ReadFile(outPath_);
    result.err = testing_support::ReadFile(errPath_);
    return result;
  }

  testing_support::TempDir dir_;
  std::string outPath_;
  std::string errPath_;
  pid_t pid_ = -1;
};

// The texts of standard error's lines after their "YYYY/MM/DD HH:MM:SS "
// stamps; a line without a stamp is kept whole behind a marker, so it fails
// any comparison. Written out by hand: a hundred thousand lines go through it.
inline std::vector<std::string> StampedTexts(std::string_view err) {
  auto stamped = [](std::string_view line) {
    static constexpr std::string_view kShape = "0000/00/00 00:00:00 ";
    if (line.size() < kShape.size()) return false;
    for (size_t i = 0; i < kShape.size(); ++i) {
      bool digit = line[i] >= '0' && line[i] <= '9';
      if (kShape[i] == '0' ? !digit : line[i] != kShape[i]) return false;
    }
    return true;
  };
  std::vector<std::string> texts;
  while (!err.empty()) {
    size_t end = err.find('\n');
    std::string_view line = err.substr(0, end);
    texts.push_back(stamped(line) ? std::string(line.substr(20)) : "(no time stamp) " + std::string(line));
    if (end == std::string_view::npos) {
      texts.back() += " (no line end)";
      break;
    }
    err.remove_prefix(end + 1);
  }
  return texts;
}

// Whether the soft and hard core file size limits of a running process are
// both 0, from /proc/<pid>/limits; nullopt when the line is not there.
inline std::optional<bool> CoreDumpsOff(pid_t pid) {
  std::string limits = testing_support::ReadFile("/proc/" + std::to_string(pid) + "/limits");
  size_t at = limits.find("Max core file size");
  if (at == std::string::npos) return std::nullopt;
  std::string line = limits.substr(at, limits.find('\n', at) - at);
  // "Max core file size        0                    0                    bytes"
  std::vector<std::string> words;
  size_t pos = std::string("Max core file size").size();
  while (pos < line.size()) {
    size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    size_t end = line.find(' ', start);
    words.push_back(line.substr(start, end - start));
    pos = end == std::string::npos ? line.size() : end;
  }
  return words.size() >= 2 && words[0] == "0" && words[1] == "0";
}

// Raises this process's soft core file size limit to its hard limit for the
// life of the object, so that children start with core dumps possible and
// a limit of 0 seen in them was set by the child itself. `possible` is false
// when the hard limit is 0 (then nothing can be shown).
class CoreDumpsAllowed {
 public:
  CoreDumpsAllowed() {
    getrlimit(RLIMIT_CORE, &saved_);
    rlimit raised = saved_;
    raised.rlim_cur = raised.rlim_max;
    possible = raised.rlim_max != 0 && setrlimit(RLIMIT_CORE, &raised) == 0;
  }
  ~CoreDumpsAllowed() { setrlimit(RLIMIT_CORE, &saved_); }
  CoreDumpsAllowed(const CoreDumpsAllowed&) = delete;
  CoreDumpsAllowed& operator=(const CoreDumpsAllowed&) = delete;

  bool possible = false;

 private:
  rlimit saved_{};
};

// Waits until `path` exists (the scripted server's "touch" step), within
// kPatience; false when it never came.
inline bool WaitForFile(const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

}  // namespace hostile_testing
