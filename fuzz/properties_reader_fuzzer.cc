// The properties settings reader on any bytes, and the text of every value it read.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "fuzz/walk_values.h"
#include "settings/reader.h"

namespace settings = tessarow::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings::ReadResult result = settings::ReadProperties(fuzzing::AsText(data, size));
  if (result) fuzzing::WalkValues(*result);
  return 0;
}
