// Runs a program as a child process and captures what it writes, for tests
// that check the real binary's output byte for byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// What a finished child wrote and how it ended.
struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;     // exit status, or -1 when killed by a signal
  int signal = 0;      // the signal that ended it, if any
};

// Where the child's standard error goes.
enum class ErrorStream {
  kOwnPipe,     // a pipe of its own, read into `err`
  kWithOutput,  // wherever standard output goes: `out` holds both, in the order written
  kReaderGone,  // a pipe whose reader has gone; the child starts with SIGPIPE's
                // default action, as a shell starts it, so a write ends it
};

// How to start the child.
struct ProcessOptions {
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  bool clearEnv = false;    // start from an empty environment (PATH kept)
  std::string cwd;          // working directory; empty: the test's own
  std::string input;        // bytes on standard input (then end of file)
  int timeoutSeconds = 60;  // killed after this long
  ErrorStream errorStream = ErrorStream::kOwnPipe;
  // When set, standard output goes to this file (made empty first) instead
  // of a pipe, and `out` is read from it when the child has ended.
  std::string outputFile;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs the built tessarow binary with `args`.
ProcessResult RunTessarow(const std::vector<std::string>& args, const ProcessOptions& options = {});

// A fresh empty directory under the system's temporary directory, removed
// with its contents when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `content` to path()/name and returns the full path.
  std::string WriteFile(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// The KEY='VALUE' lines of a settings file that a fixture script wrote, with
// the quotes taken off; other lines are passed over.
std::map<std::string, std::string> ReadEnvFile(const std::string& path);

// The text of a time-stamped line ("YYYY/MM/DD HH:MM:SS <text>"), or nullopt
// when `line` does not begin with such a stamp.
std::optional<std::string> WithoutTimeStamp(const std::string& line);

// Checks that a run ended through the fatal-error facility: exit status 1 and
// one time-stamped line holding `text` on standard error.
void ExpectFatal(const ProcessResult& result, const std::string& text);

}  // namespace testing_support
