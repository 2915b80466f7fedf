/*
 * Runs an interactive shell inside a detached tmux session on a private socket, so tests can type
 * keys and read the screen as a user would. The constructor starts the session with the shell
 * under "env -i" and records the server's pid, which the destructor uses to stop it. Type, Keys
 * and Screen each go through Tmux, which adds the socket and runs tmux with the stored options.
 * WaitFor and Fresh poll Screen until their condition holds or kPatience runs out, and Fresh is
 * meant to be called before typing so that input starts at an empty prompt.
 */
#include "tmux_shell.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace completion_testing {

namespace {

// kPatience bounds each WaitFor and Fresh as well as the destructor's wait for the server to exit;
// between polls the code sleeps kPollInterval.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

}  // namespace

TmuxShell::TmuxShell(const std::string& socketDir, const std::vector<std::string>& command,
                     const testing_support::ProcessOptions& options)
    : socket_(socketDir + "/tmux.sock"), options_(options) {
  // Without this, a run started inside tmux would pass TMUX on to the pane.
  options_.env.erase("TMUX");
  // -f /dev/null loads no user tmux config. A fixed 160x50 pane keeps long lines and listings on
  // screen and makes captures comparable between runs.
  std::vector<std::string> args{"-f", "/dev/null", "new-session", "-d", "-x", "160", "-y", "50", "--"};
  // The pane gets exactly the sandbox's environment, not the server's.
  args.push_back("env");
  args.push_back("-i");
  for (const auto& [name, value] : options_.env) {
    // Entries without a value are left out of the pane's environment.
    if (value) args.push_back(name + "=" + *value);
  }
  args.insert(args.end(), command.begin(), command.end());
  // If the session cannot start, no pid is recorded and the destructor does nothing.
  if (Tmux(args).status != 0) return;
  // "#{pid}" expands to the tmux server's process id.
  testing_support::ProcessResult pid = Tmux({"display-message", "-p", "#{pid}"});
  if (pid.status == 0) serverPid_ = static_cast<pid_t>(std::stol(pid.out));
}

TmuxShell::~TmuxShell() {
  if (serverPid_ <= 0) return;
  // The server gets SIGTERM first; kill with signal 0 then only checks whether it still exists,
  // until kPatience has passed.
  kill(serverPid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (kill(serverPid_, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPollInterval);
  // A server still alive after the wait is killed outright.
  if (kill(serverPid_, 0) == 0) kill(serverPid_, SIGKILL);
  unlink(socket_.c_str());
}

testing_support::ProcessResult TmuxShell::Tmux(std::vector<std::string> args) {
  // "-S socket_" addresses only this instance's server, never the user's.
  args.insert(args.begin(), {"tmux", "-S", socket_});
  testing_support::ProcessOptions options = options_;
  // Each tmux command gets a 30-second limit, regardless of the sandbox's timeout.
  options.timeoutSeconds = 30;
  return testing_support::RunProcess(args, options);
}

void TmuxShell::Keys(const std::vector<std::string>& keys) {
  // Keys are tmux key names such as "Tab" or "C-u"; Type sends text literally with -l, so the word
  // "Tab" would be typed letter by letter.
  std::vector<std::string> args{"send-keys", "-t", "0"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxShell::Type(const std::string& text) { Tmux({"send-keys", "-t", "0", "-l", text}); }

// Prints the visible pane, one line per row.
std::string TmuxShell::Screen() { return Tmux({"capture-pane", "-p", "-t", "0"}).out; }

bool TmuxShell::WaitFor(const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    // Any occurrence anywhere on the screen counts, not only on the prompt line.
    if (Screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

bool TmuxShell::Fresh(const std::string& prompt) {
  // C-u empties the input line and C-l clears the screen, so the prompt should reappear alone on
  // the top row.
  Keys({"C-u", "C-l"});
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string screen = Screen();
    std::string first = screen.substr(0, screen.find('\n'));
    while (!first.empty() && first.back() == ' ') first.pop_back();
    std::string rest = screen.find('\n') == std::string::npos ? "" : screen.substr(screen.find('\n'));
    // The top row must equal the prompt and every other row must be blank. For example "tsr$
    // \n\n\n" gives first "tsr$" and rest "\n\n\n", which passes.
    if (first == prompt && rest.find_first_not_of(" \n") == std::string::npos) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

}  // namespace completion_testing
