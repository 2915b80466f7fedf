#include "report/data_renderer.h"

#include <array>

#include "base/output.h"
#include "base/utf8.h"

namespace tessarow::report {
namespace {

constexpr std::string_view kAwsPrefix = "AWS SSO ";
constexpr std::string_view kDivvyPrefix = "WW DivvyCloud ";
constexpr size_t kAccountDigits = 12;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr std::string_view kViaColumn = "via";
constexpr std::array<std::string_view, 4> kAccountsColumns = {"kind", "account", "role", "group"};
constexpr std::array<std::string_view, 6> kPersonAccountsColumns = {"person",  "person_dn", "kind",
                                                                    "account", "role",      "group"};
constexpr std::array<std::string_view, 7> kPersonGroupsColumns = {"person", "person_dn", "group", "group_dn",
                                                                  "kind",   "account",   "role"};
constexpr std::array<std::string_view, 7> kMembersColumns = {"kind",      "account", "role", "group",
                                                             "member_dn", "name",    "email"};

std::span<const std::string_view> Columns(Table table) {
  switch (table) {
    case Table::kAccounts: return kAccountsColumns;
    case Table::kPersonAccounts: return kPersonAccountsColumns;
    case Table::kPersonGroups: return kPersonGroupsColumns;
    case Table::kMembers: return kMembersColumns;
  }
  return {};
}

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Appends `text` with every byte that does not decode as UTF-8 replaced by
// U+FFFD; `escape` writes each valid character.
template <typename Escape>
void AppendValidUtf8(std::string& out, std::string_view text, const Escape& escape) {
  while (!text.empty()) {
    base::Rune rune = base::DecodeRune(text);
    if (rune.valid) {
      escape(out, text.substr(0, rune.width), rune.value);
    } else {
      out += kReplacement;
    }
    text.remove_prefix(rune.width);
  }
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  AppendValidUtf8(out, text, [](std::string& to, std::string_view bytes, char32_t c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
      case '"': to += "\\\""; return;
      case '\\': to += "\\\\"; return;
      case '\n': to += "\\n"; return;
      case '\r': to += "\\r"; return;
      case '\t': to += "\\t"; return;
      default:
        if (c < 0x20) {
          to += "\\u00";
          to += kHex[c >> 4];
          to += kHex[c & 0xF];
          return;
        }
        to += bytes;
    }
  });
  out += '"';
}

}  // namespace

std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "text") return Format::kText;
  if (name == "json") return Format::kJson;
  if (name == "csv") return Format::kCsv;
  return std::nullopt;
}

GroupName ParseGroupName(std::string_view cn) {
  if (cn.starts_with(kAwsPrefix)) {
    std::string_view rest = cn.substr(kAwsPrefix.size());
    std::string_view number = rest.substr(0, kAccountDigits);
    if (number.size() == kAccountDigits && IsDigits(number) &&
        (rest.size() == kAccountDigits || rest[kAccountDigits] == ' ')) {
      std::string_view role = rest.size() == kAccountDigits ? std::string_view() : rest.substr(kAccountDigits + 1);
      return {.kind = "aws", .account = number, .role = role};
    }
    return {.kind = "aws", .account = std::nullopt, .role = rest};
  }
  if (cn.starts_with(kDivvyPrefix))
    return {.kind = "divvycloud", .account = std::nullopt, .role = cn.substr(kDivvyPrefix.size())};
  return {.kind = std::nullopt, .account = std::nullopt, .role = cn};
}

std::string JsonObject(std::span<const std::string_view> keys, std::span<const Field> fields) {
  std::string out = "{";
  for (size_t i = 0; i < keys.size() && i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, keys[i]);
    out += ':';
    if (fields[i]) {
      AppendJsonString(out, *fields[i]);
    } else {
      out += "null";
    }
  }
  out += '}';
  return out;
}

std::string CsvRecord(std::span<const Field> fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    if (!fields[i]) continue;
    std::string_view text = *fields[i];
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
      AppendValidUtf8(out, text, [](std::string& to, std::string_view bytes, char32_t) { to += bytes; });
      continue;
    }
    out += '"';
    AppendValidUtf8(out, text, [](std::string& to, std::string_view bytes, char32_t c) {
      if (c == '"') to += '"';
      to += bytes;
    });
    out += '"';
  }
  return out;
}

void DataRenderer::Start() {
  if (format_ != Format::kCsv) return;
  std::vector<Field> names(Columns(table_).begin(), Columns(table_).end());
  if (nested_) names.push_back(kViaColumn);
  base::PrintLine(CsvRecord(names) + "\r");
}

void DataRenderer::Write(std::span<const Field> fields, std::span<const std::string_view> via) {
  if (format_ == Format::kCsv) {
    if (!nested_) {
      base::PrintLine(CsvRecord(fields) + "\r");
      return;
    }
    const std::string joined = ViaText(via);
    std::vector<Field> withVia(fields.begin(), fields.end());
    withVia.push_back(joined);
    base::PrintLine(CsvRecord(withVia) + "\r");
    return;
  }
  std::string object = JsonObject(Columns(table_), fields);
  if (nested_) {
    object.pop_back();  // the closing brace
    object += ',';
    AppendJsonString(object, kViaColumn);
    object += ":[";
    for (size_t i = 0; i < via.size(); ++i) {
      if (i > 0) object += ',';
      AppendJsonString(object, via[i]);
    }
    object += "]}";
  }
  base::PrintLine(object);
}

void DataRenderer::Account(const AccountRow& row) {
  GroupName name = row.group ? ParseGroupName(*row.group) : GroupName{};
  Field role = row.group ? Field(name.role) : std::nullopt;
  switch (table_) {
    case Table::kAccounts: {
      const Field fields[] = {name.kind, name.account, role, row.group};
      Write(fields, row.via);
      return;
    }
    case Table::kPersonAccounts: {
      const Field fields[] = {row.person, row.personDn, name.kind, name.account, role, row.group};
      Write(fields, row.via);
      return;
    }
    case Table::kPersonGroups: {
      const Field fields[] = {row.person, row.personDn, row.group, row.groupDn, name.kind, name.account, role};
      Write(fields, row.via);
      return;
    }
    case Table::kMembers: return;
  }
}

void DataRenderer::Member(const MemberRow& row) {
  GroupName name = row.group ? ParseGroupName(*row.group) : GroupName{};
  Field role = row.group ? Field(name.role) : std::nullopt;
  const Field fields[] = {name.kind, name.account, role, row.group, row.memberDn, row.name, row.email};
  Write(fields, row.via);
}

}  // namespace tessarow::report
