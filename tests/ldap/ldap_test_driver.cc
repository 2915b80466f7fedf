// Drives the directory layer from the command line for the process tests:
//   ldap_test_driver SERVER USER PASSWORD [OPERATION ARGUMENTS]...
// Operations: find FILTER ATTRS | map FILTER ATTRS | user EMAIL | name DN ATTRS,
// where ATTRS is a comma-separated list (empty text: no attributes). Prints
// "connected" after Connect, then each result (maps sorted, for stable output).
// Notices and failures are written as the report commands write them.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/exit.h"
#include "base/output.h"
#include "cmd/directory_notices.h"
#include "ldap/session_directory.h"

namespace ldap = tessarow::ldap;

namespace {

std::vector<std::string> SplitAttributes(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (!list.empty()) {
    size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

// The result of a directory operation, or the fatal line and exit status 1.
template <typename T>
T OrExit(std::expected<T, ldap::DirectoryError> result) {
  if (!result) tessarow::base::Fatal(result.error().Text());
  return std::move(*result);
}

void PrintValues(const std::vector<std::string>& values) {
  for (const std::string& value : values) tessarow::base::PrintLine("value " + value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SERVER USER PASSWORD [OPERATION ARGUMENTS]...\n", argv[0]);
    return 2;
  }
  const ldap::Login login{.server = argv[1], .user = argv[2], .password = argv[3]};
  ldap::SessionDirectory& directory = *OrExit(ldap::Connect(login, tessarow::cmd::TerminalNotices()));
  tessarow::base::PrintLine("connected");
  for (int i = 4; i < argc;) {
    std::string op = argv[i];
    auto argument = [&](int n) { return i + n < argc ? std::string(argv[i + n]) : std::string(); };
    if (op == "find") {
      PrintValues(OrExit(directory.Find(argument(1), SplitAttributes(argument(2)))));
      i += 3;
    } else if (op == "map") {
      const std::string filter = argument(1);
      ldap::LdapMap map = OrExit(directory.FindMap(std::string_view(filter), SplitAttributes(argument(2))));
      std::vector<std::string> dns;
      for (const auto& [dn, attributes] : map) dns.emplace_back(dn);
      std::sort(dns.begin(), dns.end());
      for (const std::string& dn : dns) {
        tessarow::base::PrintLine("dn " + dn);
        const ldap::AttributeMap attributes = *map.Find(dn);
        std::vector<std::string> names;
        for (const auto& [name, values] : attributes) names.emplace_back(name);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
          std::string line = "  " + name + ":";
          for (std::string_view value : attributes.Find(name)) line += " [" + std::string(value) + "]";
          tessarow::base::PrintLine(line);
        }
      }
      i += 3;
    } else if (op == "user") {
      tessarow::base::PrintLine("user " + OrExit(directory.PersonByAddress(argument(1))));
      i += 2;
    } else if (op == "name") {
      PrintValues(OrExit(directory.LookUpName(argument(1), SplitAttributes(argument(2)))));
      i += 3;
    } else {
      tessarow::base::WriteErr("unknown operation " + op + "\n");
      return 2;
    }
  }
  tessarow::base::FlushOutput();
  return 0;
}
