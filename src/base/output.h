// Writes to the standard streams. Report lines formed one after another,
// with no wait in between, go out together: PrintLine keeps them in a
// buffer of up to 32 KiB, and FlushOutput writes it. The buffer is written
// before anything that can wait (a name lookup, a connect, a socket read or
// write, a read of standard input), before every write to standard error and
// before the process ends, so no line waits on the network and the order of
// bytes across the two streams is the order they were formed in. Everything
// else (help texts, completion answers, prompts) goes out at once, after
// what is pending.
//
// A signal whose default action ends the process (SIGINT, SIGTERM, SIGPIPE)
// is left to end it where it is: the lines formed since the last flush, in
// the CPU time after the last wait, are lost, exactly as if the signal had
// come those microseconds earlier; what was written is the report up to a
// line. No handler writes the buffer out.
#pragma once

#include <string>
#include <string_view>

namespace tessarow::base {

// Writes all of `text` to `fd`, retrying short writes and EINTR. On failure
// returns false and leaves the system's description in `*error` when given.
bool WriteAll(int fd, std::string_view text, std::string* error = nullptr);

// Appends `line` and a line feed to the pending standard output; when the
// buffer cannot take them, what is pending is written first.
void PrintLine(std::string_view line);

// Writes the pending standard output. A failed write (a reader that has
// gone, a closed descriptor) drops what was pending, as a single write of
// those lines would have. Cheap when nothing is pending: call it before
// every step that can wait.
void FlushOutput();

// Writes the pending standard output, then `text` as it stands; on failure
// leaves the system's description in `*error` when given.
bool WriteOut(std::string_view text, std::string* error = nullptr);

// Writes the pending standard output, then `text` to standard error, after
// the hook below.
bool WriteErr(std::string_view text);

// What must happen before anything is written to standard error and before
// the process ends (a status line kept on the terminal is erased then).
// One hook at most; null removes it.
void SetBeforeErrorOutput(void (*hook)());
void BeforeErrorOutput();

}  // namespace tessarow::base
