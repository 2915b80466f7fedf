// Keeps a process that holds the password from leaving it in a core file.
#pragma once

namespace tessarow::base {

// Sets the core file size limit to 0, soft and hard (so nothing later in the
// process can raise it again), and marks the process as not dumpable, which
// also keeps other processes of the same user from reading its memory.
// Failures are ignored: there is nothing better to do than go on.
void DisableCoreDumps();

}  // namespace tessarow::base
