/*
 * Starts a child with posix_spawnp and connects its standard input, output and error to pipes or a
 * file, as ProcessOptions asks. One poll loop then feeds the input and drains the output pipes
 * until they close, and it kills the child once the time limit passes. Afterwards waitpid reaps
 * the child, and its wait status becomes ProcessResult's status or signal. The helpers further
 * down build files, temporary directories and checks of standard error around such runs.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace testing_support {

namespace {

// Gathers the variables in a map, where later entries replace earlier ones. It starts from the
// parent's environment, or only PATH under clearEnv, and then applies options.env, where nullopt
// erases. Example: the parent has HOME=/root and env is {HOME: nullopt, X: "1"}, so the result
// holds X=1 and no HOME.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> vars;
  if (!options.clearEnv) {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      size_t eq = entry.find('=');
      // The split is at the first '=', so "A=b=c" gives name A and value "b=c". Entries without
      // '=' are skipped.
      if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
  } else if (const char* path = std::getenv("PATH")) {
    vars["PATH"] = path;
  }
  for (const auto& [name, value] : options.env) {
    if (value) vars[name] = *value;
    else vars.erase(name);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int inPipe[2], outPipe[2], errPipe[2];
  // With close-on-exec, the child gets none of these descriptors except the copies that dup2 puts
  // on 0, 1 and 2.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  // One open file for both streams when they share it, so they share its
  // offset as a shell's 2>&1 makes them.
  int outFile = -1;
  if (!options.outputFile.empty()) {
    outFile = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outFile < 0) throw std::runtime_error("cannot open " + options.outputFile);
  }
  const int outTarget = outFile >= 0 ? outFile : outPipe[1];
  const bool errToOut = options.errorStream == ErrorStream::kWithOutput;
  // Closing the only read end now makes every write to the child's standard error fail with a
  // broken pipe.
  if (options.errorStream == ErrorStream::kReaderGone) close(errPipe[0]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outTarget, 1);
  posix_spawn_file_actions_adddup2(&actions, errToOut ? outTarget : errPipe[1], 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.errorStream == ErrorStream::kReaderGone) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The parent ignores SIGPIPE further down, and an ignored signal stays ignored across exec, so
    // the child gets the default action back here.
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }

  std::vector<std::string> envStrings = BuildEnvironment(options);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawnp(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent drops its copies of the child's ends, because a write end still open here would
  // keep the loop's reads from ever seeing end of file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (outFile >= 0) close(outFile);
  // These track which pipes the loop still reads. When output goes to a file, or standard error is
  // merged or gone, that pipe has nothing to read.
  bool outOpen = outFile < 0;
  bool errOpen = options.errorStream == ErrorStream::kOwnPipe;
  if (!outOpen) close(outPipe[0]);
  if (!errOpen && options.errorStream != ErrorStream::kReaderGone) close(errPipe[0]);
  if (rc != 0) {
    close(inPipe[1]);
    if (outOpen) close(outPipe[0]);
    if (errOpen) close(errPipe[0]);
    throw std::runtime_error(std::string("spawn failed: ") + std::strerror(rc));
  }

  ProcessResult result;
  size_t written = 0;
  int inFd = inPipe[1];
  // With no input, standard input is closed at once, so the child sees end of file. Otherwise
  // writes are non-blocking, so a full pipe never stalls the reading of output.
  if (options.input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  // A write to a child that has already exited then fails with EPIPE instead of ending the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool killed = false;
  // The loop ends only when every read pipe has hit end of file or an error. Standard input is
  // finished on its own schedule, or closed after the loop.
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) { outIdx = n; fds[n++] = {outPipe[0], POLLIN, 0}; }
    if (errOpen) { errIdx = n; fds[n++] = {errPipe[0], POLLIN, 0}; }
    if (inFd >= 0) { inIdx = n; fds[n++] = {inFd, POLLOUT, 0}; }
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count());
    // Past the deadline the child is killed once, and polling goes on in one-second steps until
    // its pipes close.
    if (ms <= 0) {
      if (!killed) kill(pid, SIGKILL);
      killed = true;
      ms = 1000;
    }
    int ready = poll(fds, n, ms);
    if (ready < 0 && errno == EINTR) continue;
    char buffer[65536];
    auto drain = [&](int idx, int fd, std::string& sink, bool& open) {
      // POLLHUP and POLLERR are read as well, so that end of file (a read returning 0) closes the
      // pipe.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) sink.append(buffer, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR) open = false;
    };
    drain(outIdx, outPipe[0], result.out, outOpen);
    drain(errIdx, errPipe[0], result.err, errOpen);
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Writes resume where the last one stopped. Example: 100000 bytes into a 65536-byte pipe go
      // in as 65536 and then 34464.
      ssize_t put = write(inFd, options.input.data() + written, options.input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // Any real failure, such as EPIPE from a child that stopped reading, counts the input as
      // done so that standard input gets closed.
      if (put < 0 && errno != EAGAIN && errno != EINTR) written = options.input.size();
      if (written == options.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFile < 0) close(outPipe[0]);
  if (options.errorStream == ErrorStream::kOwnPipe) close(errPipe[0]);
  int status = 0;
  if (outFile >= 0) {
    // No pipe tells when the child is done: wait for it within the time limit.
    for (;;) {
      pid_t done = waitpid(pid, &status, WNOHANG);
      // Stops when the child is reaped or waitpid fails for a reason other than an interrupt.
      if (done == pid || (done < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() > deadline && !killed) {
        kill(pid, SIGKILL);
        killed = true;
      }
      usleep(2000);
    }
    // The file is read only after the child has ended, so it holds everything the child wrote.
    result.out = ReadFile(options.outputFile);
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Exactly one of the two is filled in: status stays -1 for a signal, and signal stays 0 for an
  // exit.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ProcessResult RunTessarow(const std::vector<std::string>& args, const ProcessOptions& options) {
  std::vector<std::string> argv{TESSAROW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, options);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessarow-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then names the directory it made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::WriteFile(const std::string& name, const std::string& content) const {
  std::string full = path_ + "/" + name;
  // The temporary stream closes at the end of the statement, so the file is complete by the time
  // its path is returned.
  std::ofstream(full, std::ios::binary) << content;
  return full;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
  std::map<std::string, std::string> env;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    // Quotes are taken off only when a value both starts and ends with one. 'x y' becomes x y,
    // while a lone ' stays as it is.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    env[line.substr(0, eq)] = value;
  }
  return env;
}

std::optional<std::string> WithoutTimeStamp(const std::string& line) {
  static const std::regex stamp("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
  std::smatch match;
  if (!std::regex_search(line, match, stamp)) return std::nullopt;
  // The suffix is everything after the stamp, including any newline.
  return match.suffix().str();
}

void ExpectFatal(const ProcessResult& result, const std::string& text) {
  EXPECT_EQ(result.status, 1);
  // All of standard error is compared, so a second line of any kind makes the check fail.
  EXPECT_EQ(WithoutTimeStamp(result.err), std::optional<std::string>(text + "\n")) << result.err;
}

}  // namespace testing_support
