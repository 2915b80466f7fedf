#include "base/no_core_dumps.h"
#include "base/output.h"
#include "cmd/commands.h"

int main(int argc, char** argv) {
  // The password reaches the process through its environment, the settings
  // file or the terminal: no core file of it, whichever command runs.
  tessarow::base::DisableCoreDumps();
  tessarow::cmd::Execute(argc, argv);
  tessarow::base::FlushOutput();  // the report lines still held back
  return 0;
}
