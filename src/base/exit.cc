#include "base/exit.h"

#include <unistd.h>

#include <ctime>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "base/output.h"

namespace tessarow::base {

void ExitProcess(int status) {
  FlushOutput();  // the report lines still held back
  BeforeErrorOutput();
#if defined(__SANITIZE_ADDRESS__)
  // The leak check of a sanitizer build runs from the exit handlers that
  // _exit skips.
  __lsan_do_leak_check();
#endif
  _exit(status);
}

void ExitWithErrorReport(std::string_view text) {
  std::string line = "Error: ";
  line.append(text);
  line.push_back('\n');
  WriteErr(line);
  ExitProcess(1);
}

void LogLine(std::string_view text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  size_t n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line(stamp, n);
  line.append(text);
  if (line.back() != '\n') line.push_back('\n');
  WriteErr(line);
}

void Fatal(std::string_view text) {
  LogLine(text);
  ExitProcess(1);
}

}  // namespace tessarow::base
