// Unbuffered writes to the standard streams: every line reaches the stream as
// soon as it is formed, with one write call per line.
#pragma once

#include <string>
#include <string_view>

namespace tessarow::base {

// Writes all of `text` to `fd`, retrying short writes and EINTR. On failure
// returns false and leaves the system's description in `*error` when given.
bool WriteAll(int fd, std::string_view text, std::string* error = nullptr);

// Writes `text` to standard output / standard error as it stands.
bool WriteOut(std::string_view text);
bool WriteErr(std::string_view text);

// Writes `line` and a line feed to standard output in one write.
void PrintLine(std::string_view line);

}  // namespace tessarow::base
