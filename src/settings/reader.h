// The common shape of the settings-file readers: the file's bytes in, its
// top-level mapping out, or why it cannot be used.
#pragma once

#include <expected>
#include <string_view>

#include "settings/value.h"

namespace tessarow::settings {

using ReadResult = std::expected<Mapping, ReadError>;
using Reader = ReadResult (*)(std::string_view bytes);

ReadResult ReadYaml(std::string_view bytes);
ReadResult ReadJson(std::string_view bytes);
ReadResult ReadToml(std::string_view bytes);
ReadResult ReadIni(std::string_view bytes);
ReadResult ReadProperties(std::string_view bytes);
ReadResult ReadHcl(std::string_view bytes);
ReadResult ReadDotenv(std::string_view bytes);

}  // namespace tessarow::settings
