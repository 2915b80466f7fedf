// The typing of unquoted YAML scalars, and its text form as the commands see it.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "settings/value.h"
#include "settings/yaml_plain_scalar.h"

namespace settings = tessarow::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings::Value value = settings::ResolvePlainScalar(fuzzing::AsText(data, size));
  (void)settings::ValueText(value);
  return 0;
}
