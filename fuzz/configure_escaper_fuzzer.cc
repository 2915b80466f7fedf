// What configure writes must read back as what was typed: any valid UTF-8
// answer, escaped into a settings line, read by the YAML reader, is the same
// text again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf8.h"
#include "cmd/yaml_quoted_scalar.h"
#include "fuzz/fuzz_input.h"
#include "settings/reader.h"
#include "settings/value.h"

namespace base = tessarow::base;
namespace cmd = tessarow::cmd;
namespace settings = tessarow::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view answer = fuzzing::AsText(data, size);
  if (!base::IsValidUtf8(answer)) return 0;
  std::string file = cmd::SettingsLine("ldapuser", answer) + cmd::SettingsLine("ldappass", answer);
  if (file.find('\n') != file.size() / 2 - 1 || file.back() != '\n') fuzzing::Broken("a settings line is not one line");

  settings::ReadResult read = settings::ReadYaml(file);
  if (!read) fuzzing::Broken("the settings lines do not read back");
  for (const char* key : {"ldapuser", "ldappass"}) {
    const settings::Value* value = settings::FindEntry(*read, key);
    if (value == nullptr || value->kind != settings::Kind::kText || value->text != answer) {
      fuzzing::Broken("an answer does not read back unchanged");
    }
  }
  return 0;
}
