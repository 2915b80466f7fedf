#include "base/exit.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/output.h"

namespace tessarow::base {

void ExitWithErrorReport(std::string_view text) {
  std::string line = "Error: ";
  line.append(text);
  line.push_back('\n');
  WriteErr(line);
  FlushOutput();  // nothing may be left pending when the process ends
  std::exit(1);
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
  FlushOutput();  // nothing may be left pending when the process ends
  std::exit(1);
}

}  // namespace tessarow::base
