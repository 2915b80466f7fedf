// The man page of this build: no formatter finds fault with it, and it shows
// the version and the build-time values, whatever characters they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/build_config.h"
#include "man_page.h"
#include "support/process.h"

namespace {

using package_testing::Complaint;
using package_testing::FormatterComplaints;
using package_testing::Rendered;
using testing_support::ProcessResult;
using testing_support::RunProcess;

const std::string kPage = TESSAROW_BUILD_DIR "/doc/tessarow.1";

std::string Describe(const std::vector<Complaint>& complaints) {
  std::string text;
  for (const Complaint& complaint : complaints) text += complaint.formatter + ": " + complaint.text + "\n";
  return text;
}

// `text` with each run of white space made one space.
std::string OneSpaced(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\n' || c == '\t';
    if (!space) out += c;
    else if (out.empty() || out.back() != ' ') out += ' ';
  }
  return out;
}

TEST(ManPage, NoFormatterComplains) {
  for (const std::string& page : {kPage, kPage + ".gz"}) {
    EXPECT_EQ(Describe(FormatterComplaints(page)), "") << page;
  }
  // The whatis line that mandb indexes.
  ProcessResult whatis = RunProcess({"lexgrog", kPage + ".gz"});
  EXPECT_EQ(whatis.status, 0) << whatis.out << whatis.err;
  EXPECT_NE(whatis.out.find("\"tessarow - report who holds which cloud access"), std::string::npos) << whatis.out;
}

TEST(ManPage, HasEverySectionWithTheVersionAndBuildValues) {
  std::string text = Rendered(kPage);
  size_t at = 0;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "SETTINGS", "ENVIRONMENT",
                              "FILES", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES", "SEE ALSO"}) {
    size_t found = text.find("\n" + std::string(section) + "\n", at);
    ASSERT_NE(found, std::string::npos) << section << " missing or out of order";
    at = found;
  }
  // The footer: version and release date.
  EXPECT_NE(text.find("tessarow " TESSAROW_VERSION " "), std::string::npos);
  for (const char* value : {tessarow::base::kSearchBase, tessarow::base::kUpnSuffix, tessarow::base::kDefaultServer}) {
    EXPECT_NE(text.find(value), std::string::npos) << value;
  }
  for (const char* name : {"LDAPUSER", "LDAPPASS", "LDAPSERV", "SSL_CERT_FILE", "SSL_CERT_DIR", "HOME",
                           "BASH_COMP_DEBUG_FILE", "TESSAROW_PROGRESS", "ldapsearch(1)", "update-ca-certificates(8)"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
}

// Values with roff's own characters in them (backslash, hyphen, double
// quote) come out as typed. A configure run of its own, without building.
TEST(ManPage, OtherBuildValuesComeOutAsTyped) {
  testing_support::TempDir dir;
  const std::string base = R"(OU=R\2CD "North",DC=corp-ad,DC=example)";
  const std::string suffix = "@corp-ad.example";
  const std::string server = "gc-01.corp-ad.example:3268";
  testing_support::ProcessOptions options;
  options.timeoutSeconds = 120;
  ProcessResult configured =
      RunProcess({CMAKE_COMMAND_PATH, "-S", TESSAROW_SOURCE_DIR, "-B", dir.path(), "-DTESSAROW_BUILD_TESTS=OFF",
                  "-DTESSAROW_SEARCH_BASE=" + base, "-DTESSAROW_UPN_SUFFIX=" + suffix,
                  "-DTESSAROW_DEFAULT_SERVER=" + server},
                 options);
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  std::string page = dir.path() + "/doc/tessarow.1";
  EXPECT_EQ(Describe(FormatterComplaints(page)), "");
  // Filled lines are justified with more spaces, and may break, at a space.
  std::string text = OneSpaced(Rendered(page));
  std::string sentence = "This copy was built with the search base " + base + ", the user-principal suffix " + suffix +
                         " and the default server " + server + ".";
  EXPECT_NE(text.find(sentence), std::string::npos) << sentence << "\n" << text;
  for (const std::string& value : {"principal name (jane.doe" + suffix + ", what", "The search base " + base + " does",
                                   "default server " + server + ". An existing", "groups under " + base + ". 32",
                                   "suffix " + suffix + " is appended"}) {
    EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
  }
}

}  // namespace
