#include "cli/completion_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/output.h"
#include "base/unique_fd.h"
#include "cli/directive.h"
#include "cli/write.h"

namespace tessarow::cli {
namespace {

constexpr char kNoDescriptionsName[] = "__completeNoDesc";

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

// The part of a candidate that is written: the word alone when descriptions
// are off, never more than one line, trimmed.
std::string_view Printed(std::string_view candidate, bool descriptions) {
  if (!descriptions) candidate = candidate.substr(0, candidate.find('\t'));
  candidate = candidate.substr(0, candidate.find('\n'));
  return TrimSpace(candidate);
}

// Appends `line` to the trace file the shell scripts also write to; a file
// that cannot be opened is no reason to disturb the shell.
void AppendToDebugFile(std::string_view line) {
  const char* path = std::getenv("BASH_COMP_DEBUG_FILE");
  if (path == nullptr || *path == '\0') return;
  const base::UniqueFd file(::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file) base::WriteAll(file.get(), line);
}

}  // namespace

void WriteCompletionAnswer(const CompletionAnswer& answer, bool descriptions) {
  IgnoreBrokenPipe();  // a shell that stopped listening is no reason to fail
  if (answer.error) {
    const std::string line = "[Debug] [Error] " + *answer.error + "\n";
    base::WriteErr(line);
    AppendToDebugFile(line);
  }
  std::string out;
  for (const std::string& candidate : answer.completions.candidates) {
    out += Printed(candidate, descriptions);
    out += '\n';
  }
  out += ':' + std::to_string(answer.completions.directive) + '\n';
  base::WriteOut(out);
  base::WriteErr("Completion ended with directive: " + DirectiveName(answer.completions.directive) + "\n");
}

Command& AddCompletionRequestCommand(Command& root) {
  return AddCommand(root, Command{
                              .use = "__complete [command-line]",
                              .shortDesc = "Request shell completion choices for the specified command-line",
                              .run = CompletionRequestBody,
                              .args = ArgRule::kMinimumOne,
                              .hidden = true,
                              .helpTopic = false,
                              .plainUsageLine = true,
                              .noFlagParsing = true,
                              .aliases = {kNoDescriptionsName},
                          });
}

std::expected<void, Error> CompletionRequestBody(Command& command, std::span<const std::string> args) {
  if (args.empty()) return {};  // the argument rule refuses this before the body runs
  const CompletionAnswer answer = AnswerCompletionRequest(RootOf(command), args);
  WriteCompletionAnswer(answer, command.calledAs != kNoDescriptionsName);
  return {};
}

}  // namespace tessarow::cli
