/*
 * Helpers the per-shell script builders share: a name made usable in function names, POSIX single
 * quoting, the request command's name, and a one-pass placeholder substitution.
 */
#include "cli/completion_script_text.h"

namespace tessarow::cli {

std::string ShellIdentifier(std::string_view name) {
  std::string id;
  id.reserve(name.size());
  for (char c : name) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    id += word ? c : '_';
  }
  return id;
}

std::string PosixSingleQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string_view CompletionRequestName(bool descriptions) {
  return descriptions ? "__complete" : "__completeNoDesc";
}

std::string FillTemplate(std::string_view script,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(script.size() + 512);
  size_t i = 0;
  while (i < script.size()) {
    bool replaced = false;
    for (const auto& [key, value] : values) {
      // At each position, keys are tried in list order and the first match wins. Inserted values
      // are never rescanned, and text matching no key is copied one character at a time.
      if (script.substr(i, key.size()) == key) {
        out += value;
        i += key.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += script[i++];
  }
  return out;
}

}  // namespace tessarow::cli
