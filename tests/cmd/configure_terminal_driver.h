// Drives a program through a real pseudo-terminal, as a person at the
// keyboard would: the program's standard input is the terminal (its
// controlling one, so typed control characters raise signals), what the
// terminal echoes is collected on the master side, and standard output and
// standard error can go to pipes so that they are seen apart from the echo.
// The program can also be a shell, with everything on the terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace terminal_testing {

// A guard against a hung child, not a measure of speed.
inline constexpr std::chrono::seconds kPatience{30};

// A pseudo-terminal pair, closed when it goes away.
struct PtyPair {
  int master = -1;
  int slave = -1;
  PtyPair() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~PtyPair() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
};

// The slave's attributes, as seen through the master.
inline termios Attributes(int master) {
  termios t{};
  if (tcgetattr(master, &t) != 0) throw std::runtime_error("tcgetattr failed");
  return t;
}

// Waits until the program has turned echo off on the terminal. Typing before
// that would be echoed by the terminal itself, whatever the program does.
inline bool WaitForEchoOff(int master) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Attributes(master).c_lflag & ECHO) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

inline void WriteBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("write to terminal failed");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// What the program left behind.
struct SessionResult {
  std::string out;       // standard output (the pipe, or nothing when on the terminal)
  std::string err;       // standard error
  std::string terminal;  // everything that came out of the terminal: echo, and stdout when on it
  int status = -1;       // exit status, -1 when a signal ended it
  int signal = 0;
  termios after{};       // the terminal's attributes once the program had ended
};

// One run of a program with the terminal as its standard input.
class TerminalSession {
 public:
  // `env` is added to (and overrides) the test's environment, which passes
  // on without its LDAPUSER, LDAPPASS and LDAPSERV; `stdoutFd`, when not -1,
  // takes standard output in place of the pipe or the terminal.
  TerminalSession(const std::vector<std::string>& argv, const std::string& cwd, bool stdoutOnTerminal,
                  bool stderrOnTerminal = false, const std::map<std::string, std::string>& extraEnv = {},
                  int stdoutFd = -1)
      : stdoutOnTerminal_(stdoutOnTerminal && stdoutFd < 0) {
    before_ = Attributes(pty_.master);
    if (pipe2(outPipe_, O_CLOEXEC) != 0 || pipe2(errPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry = *e;
      if (entry.starts_with("LDAPUSER=") || entry.starts_with("LDAPPASS=") || entry.starts_with("LDAPSERV=")) continue;
      if (extraEnv.contains(std::string(entry.substr(0, entry.find('='))))) continue;
      env.emplace_back(entry);
    }
    for (const auto& [name, value] : extraEnv) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setsid();
      ioctl(pty_.slave, TIOCSCTTY, 0);
      dup2(pty_.slave, STDIN_FILENO);
      dup2(stdoutFd >= 0 ? stdoutFd : stdoutOnTerminal ? pty_.slave : outPipe_[1], STDOUT_FILENO);
      dup2(stderrOnTerminal ? pty_.slave : errPipe_[1], STDERR_FILENO);
      // ^\ would otherwise leave a core file behind.
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(SIGPIPE, SIG_DFL);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execve(argp[0], argp.data(), envp.data());
      _exit(127);
    }
    close(outPipe_[1]);
    close(errPipe_[1]);
    outPipe_[1] = errPipe_[1] = -1;
  }

  ~TerminalSession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {outPipe_[0], errPipe_[0], outPipe_[1], errPipe_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  int master() const { return pty_.master; }
  pid_t pid() const { return pid_; }
  const termios& before() const { return before_; }

  void Type(std::string_view bytes) { WriteBytes(pty_.master, bytes); }

  // Collects output until `text` has appeared where the program's standard
  // output goes, at or after offset `from`; false when the program ended or
  // stalled first.
  bool WaitForOutput(std::string_view text, size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    const std::string& sink = stdoutOnTerminal_ ? terminal_ : out_;
    auto seen = [&] { return sink.find(text, from) != std::string::npos; };
    while (!seen()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!Collect(100) && !seen() && Ended()) return false;
    }
    return true;
  }

  // Collects output until `text` has appeared on the terminal; false when
  // the program ended or stalled first.
  bool WaitForTerminal(std::string_view text) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (terminal_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!Collect(100) && terminal_.find(text) == std::string::npos && Ended()) return false;
    }
    return true;
  }

  // How much has come where standard output goes so far: a mark for
  // WaitForOutput and OutputSince.
  size_t OutputSoFar() const { return (stdoutOnTerminal_ ? terminal_ : out_).size(); }

  // What has come where standard output goes since the mark `from`.
  std::string OutputSince(size_t from) const {
    const std::string& sink = stdoutOnTerminal_ ? terminal_ : out_;
    return from < sink.size() ? sink.substr(from) : std::string();
  }

  bool WaitForEchoOff() { return terminal_testing::WaitForEchoOff(pty_.master); }

  // Waits for the program to end and gathers the rest of its output.
  SessionResult Finish() {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    for (;;) {
      Collect(20);
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
    }
    pid_ = -1;
    SessionResult result;
    result.after = Attributes(pty_.master);
    // With the last slave descriptor gone, the master reads what is left and
    // then fails, so nothing that was written is missed.
    close(pty_.slave);
    pty_.slave = -1;
    while (Collect(1000)) {
    }
    result.out = out_;
    result.err = err_;
    result.terminal = terminal_;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
  }

 private:
  bool Ended() {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
  }

  // Reads whatever is ready within `ms`; false when nothing came and no
  // source closed.
  bool Collect(int ms) {
    pollfd fds[3];
    int sources[3];
    std::string* sinks[3];
    int n = 0;
    if (pty_.master >= 0 && masterOpen_) fds[n] = {pty_.master, POLLIN, 0}, sources[n] = 0, sinks[n++] = &terminal_;
    if (outPipe_[0] >= 0) fds[n] = {outPipe_[0], POLLIN, 0}, sources[n] = 1, sinks[n++] = &out_;
    if (errPipe_[0] >= 0) fds[n] = {errPipe_[0], POLLIN, 0}, sources[n] = 2, sinks[n++] = &err_;
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), ms) <= 0) return false;
    bool any = false;
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
        any = true;
      } else if (got == 0 || errno != EINTR) {
        if (sources[i] == 0) masterOpen_ = false;
        if (sources[i] == 1) close(outPipe_[0]), outPipe_[0] = -1;
        if (sources[i] == 2) close(errPipe_[0]), errPipe_[0] = -1;
        any = true;
      }
    }
    return any;
  }

  PtyPair pty_;
  termios before_{};
  bool stdoutOnTerminal_;
  bool masterOpen_ = true;
  int outPipe_[2] = {-1, -1};
  int errPipe_[2] = {-1, -1};
  pid_t pid_ = -1;
  std::string out_, err_, terminal_;
};

}  // namespace terminal_testing
