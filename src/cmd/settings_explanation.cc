/*
 * Builds the one-line explanations of why a report command has no credentials. FileFailureText
 * switches on the store's fileOutcome, and NotFoundText separates a search, where filePath is
 * empty, from a named file. EmptySettingsText, for a file that was read, first blames an INI
 * extension, then credential keys found only inside nested mappings, and otherwise lists the empty
 * keys beside their Upper forms. JoinedList and Place format the lists and the reader positions
 * shared by these texts.
 */
#include "cmd/settings_explanation.h"

#include <vector>

#include "settings/home_directory.h"
#include "settings/settings_file.h"

namespace tessarow::cmd {
namespace {

// "a", "a and b", "a, b and c" (or "or").
std::string JoinedList(std::span<const std::string> items, std::string_view last = " and ") {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    // Only the last gap takes `last`: for {"a","b","c"}, i=1 adds ", " and i=2 adds " and ",
    // giving "a, b and c"; one item gets no separator.
    if (i > 0) out += i + 1 == items.size() ? last : ", ";
    out += items[i];
  }
  return out;
}

std::string Upper(std::string_view key) { return settings::UpperAscii(key); }

// Where a reader stopped: "line 3, column 12: ", "line 3: " or nothing.
std::string Place(const settings::ReadError& error) {
  if (error.line <= 0) return {};
  std::string place = "line " + std::to_string(error.line);
  if (error.column > 0) place += ", column " + std::to_string(error.column);
  return place + ": ";
}

std::string NotFoundText(const settings::Settings& store) {
  constexpr std::string_view kOrFlag = ", or name a settings file with --config";
  // No file path means a search in searchDirectory: the first name is searchName plus its
  // extension and the rest are bare extensions, so name s with extensions x and y gives "s.x or
  // .y".
  if (store.filePath.empty()) {
    std::vector<std::string> names;
    for (std::string_view extension : settings::SupportedExtensions())
      names.push_back((names.empty() ? store.searchName + "." : ".") + std::string(extension));
    return "no settings file " + JoinedList(names, " or ") + " in " + store.searchDirectory +
           ": run \"tessarow configure\" and move the config.yaml it writes to " + store.searchDirectory + "/" +
           store.searchName + ".yaml" + std::string(kOrFlag);
  }
  std::string path = settings::AbsoluteCleanPath(store.filePath);
  // Everything before the last slash; for "/a.yaml" that is empty, which is why it becomes "/".
  std::string directory = path.substr(0, path.rfind('/'));
  if (directory.empty()) directory = "/";
  return "no settings file at " + path + ": run \"tessarow configure\" in " + directory +
         " to write config.yaml there" + std::string(kOrFlag);
}

// The dotted place of the first of `keys` found in a mapping nested in
// `mapping` (never at its own level), or empty.
std::string NestedPlace(const settings::Mapping& mapping, std::span<const std::string_view> keys, int depth = 0) {
  // Nesting deeper than eight levels is not searched, which bounds the recursion.
  if (depth >= 8) return {};
  for (const auto& [name, value] : mapping.entries) {
    if (value.kind != settings::Kind::kMapping) continue;
    for (std::string_view key : keys)
      if (settings::FindEntry(*value.mapping, key)) return name;
    std::string deeper = NestedPlace(*value.mapping, keys, depth + 1);
    if (!deeper.empty()) return name + "." + deeper;
  }
  return {};
}

}  // namespace

std::string FileFailureText(const settings::Settings& store) {
  const std::string& path = store.filePath;
  switch (store.fileOutcome) {
    case settings::FileOutcome::kNotLoaded:
    // Empty text means there is no file failure to report.
    case settings::FileOutcome::kRead: return {};
    case settings::FileOutcome::kNotFound: return NotFoundText(store);
    case settings::FileOutcome::kUnsupportedExtension: {
      std::vector<std::string> extensions;
      for (std::string_view extension : settings::SupportedExtensions()) extensions.emplace_back(extension);
      return "settings file " + path + " not read: its extension must be " + JoinedList(extensions, " or ") +
             ", in lower case";
    }
    case settings::FileOutcome::kUnreadable:
      return "cannot read settings file " + path + ": " + store.fileError.message;
    case settings::FileOutcome::kNotParsed:
      return "cannot parse settings file " + path + ": " + Place(store.fileError) + store.fileError.message;
  }
  // Reached only by a fileOutcome value outside the listed enumerators.
  return {};
}

std::string EmptySettingsText(const settings::Settings& store, std::span<const std::string_view> emptyKeys) {
  const std::string& path = store.filePath;
  // Tested before the contents, since an INI file never has these keys at the top level.
  if (settings::ExtensionOf(path) == "ini") {
    return "settings file " + path +
           " gives no setting: an INI file holds every key in a section (those before the first header in "
           "\"default\"), and ldapuser, ldappass and ldapserv must stand at the top level; write them in YAML, "
           "as configure does";
  }
  bool anyAtTop = false;
  for (std::string_view key : settings::kCredentialKeys)
    if (settings::FindEntry(store.fileValues, key)) anyAtTop = true;
  // The nested search runs only when no credential key stands at the top level; otherwise the
  // empty keys are listed below.
  if (!anyAtTop) {
    std::string nested = NestedPlace(store.fileValues, settings::kCredentialKeys);
    if (!nested.empty()) {
      return "settings file " + path + " holds its settings under \"" + nested +
             "\": ldapuser, ldappass and ldapserv must stand at the top level, not inside a section or mapping";
    }
  }
  std::vector<std::string> keys, variables;
  for (std::string_view key : emptyKeys) {
    keys.emplace_back(key);
    variables.push_back(Upper(key));
  }
  // The wording follows the count: {"ldapuser","ldapserv"} gives "ldapuser and ldapserv are empty:
  // <path> gives no text for them, and …", with the Upper forms listed after "and".
  bool one = keys.size() == 1;
  return JoinedList(keys) + (one ? " is" : " are") + " empty: " + path + " gives no text for " + (one ? "it" : "them") +
         ", and " + JoinedList(variables) + (one ? " is" : " are") + " unset or empty";
}

}  // namespace tessarow::cmd
