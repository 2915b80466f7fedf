// A whole settings file: the first byte picks the extension (and with it the
// format), the rest is the file; then the three settings the commands read
// and every value's text, as GetSetting would give them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/walk_values.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace settings = tessarow::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto extensions = settings::SupportedExtensions();
  std::string_view extension = extensions[data[0] % extensions.size()];
  settings::Reader reader = settings::ReaderFor(extension);
  if (reader == nullptr) fuzzing::Broken("a supported extension without a reader");
  std::string_view bytes = fuzzing::AsText(data + 1, size - 1);
  if (bytes.size() > settings::kMaxFileBytes) return 0;  // never read

  settings::ReadResult result = reader(bytes);
  if (!result) return 0;
  fuzzing::WalkValues(*result);
  settings::Settings store;
  store.fileValues = std::move(*result);
  for (const char* key : {"ldapuser", "ldappass", "ldapserv", "LDAPUser", "a.b", "", "."}) {
    (void)settings::LookupSetting(store, key);
  }
  return 0;
}
