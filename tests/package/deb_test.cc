// The Debian package that scripts/package made, named by TESSAROW_PACKAGE
// (the test command sets it; without it these tests are skipped): what it
// holds, what it declares, the program and the documents it ships, and the
// machine as if it were installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "man_page.h"
#include "sandbox.h"
#include "shell_drivers.h"
#include "support/overlay_mount.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using completion_testing::Lines;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;

std::string Output(const std::vector<std::string>& argv) {
  ProcessResult result = RunProcess(argv);
  EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
  return result.out;
}

// Every word of `text`, split at white space.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class Package : public testing::Test {
 protected:
  void SetUp() override {
    const char* deb = std::getenv("TESSAROW_PACKAGE");
    if (deb == nullptr || *deb == '\0') {
      GTEST_SKIP() << "no package to check: bash scripts/package makes one, and TESSAROW_PACKAGE names it";
    }
    deb_ = fs::absolute(deb);
    ASSERT_TRUE(fs::is_regular_file(deb_)) << deb_;
    ASSERT_EQ(Output({"dpkg-deb", "--extract", deb_, root()}), "");
  }

  // The unpacked files, as they would lie under /.
  std::string root() const { return dir_.path() + "/root"; }

  std::string Field(const std::string& name) const {
    std::string value = Output({"dpkg-deb", "--field", deb_, name});
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // The file unpacked from `packed` (a gzipped file of the package).
  std::string Unzipped(const std::string& packed) const {
    std::string plain = dir_.path() + "/" + fs::path(packed).stem().string();
    EXPECT_EQ(RunProcess({"sh", "-c", "gzip -dc \"$1\" > \"$2\"", "sh", root() + packed, plain}).status, 0);
    return plain;
  }

  testing_support::TempDir dir_;
  std::string deb_;
};

TEST_F(Package, HoldsTheProgramItsPageItsScriptsAndItsDocuments) {
  // dpkg-deb --contents: mode, owner/group, size, date, time, path.
  std::map<std::string, std::string> files;
  for (const std::string& line : Lines(Output({"dpkg-deb", "--contents", deb_}))) {
    std::vector<std::string> words = Words(line);
    ASSERT_GE(words.size(), 6u) << line;
    EXPECT_EQ(words[1], "root/root") << line;
    if (words[0].starts_with('d')) {
      EXPECT_EQ(words[0], "drwxr-xr-x") << line;
    } else {
      files[words[5]] = words[0];
    }
  }
  const std::map<std::string, std::string> expected = {
      {"./usr/bin/tessarow", "-rwxr-xr-x"},
      {"./usr/share/bash-completion/completions/tessarow", "-rw-r--r--"},
      {"./usr/share/doc/tessarow/changelog.gz", "-rw-r--r--"},
      {"./usr/share/doc/tessarow/copyright", "-rw-r--r--"},
      {"./usr/share/fish/vendor_completions.d/tessarow.fish", "-rw-r--r--"},
      {"./usr/share/man/man1/tessarow.1.gz", "-rw-r--r--"},
      {"./usr/share/zsh/vendor-completions/_tessarow", "-rw-r--r--"},
  };
  EXPECT_EQ(files, expected);
}

TEST_F(Package, DeclaresItselfAndWhatTheProgramLoads) {
  EXPECT_EQ(Field("Package"), "tessarow");
  EXPECT_EQ(Field("Version"), TESSAROW_VERSION);
  EXPECT_EQ(Field("Architecture"), Words(Output({"dpkg", "--print-architecture"})).at(0));
  EXPECT_EQ(Field("Section"), "net");
  EXPECT_EQ(Field("Priority"), "optional");
  EXPECT_NE(Field("Maintainer"), "");
  // A summary line, then one paragraph (no " ." line between paragraphs).
  std::vector<std::string> description = Lines(Field("Description"));
  ASSERT_GE(description.size(), 2u);
  for (size_t i = 1; i < description.size(); ++i) EXPECT_NE(description[i], " .") << i;

  // Each library the program links, and the one it opens with dlopen at
  // its first TLS use, comes from a package that Depends names.
  std::set<std::string> depends;
  for (std::string word : Words(Field("Depends"))) {
    if (!word.empty() && word.back() == ',') word.pop_back();
    if (std::isalpha(static_cast<unsigned char>(word[0]))) depends.insert(word);
  }
  std::vector<std::string> sonames{TESSAROW_OPENSSL_SONAME};
  for (const std::string& line : Lines(Output({"readelf", "--dynamic", root() + "/usr/bin/tessarow"}))) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    size_t start = line.find('[') + 1;
    sonames.push_back(line.substr(start, line.find(']') - start));
  }
  // Linked against Debian's shared libraries, not built in.
  EXPECT_NE(std::find(sonames.begin(), sonames.end(), "libstdc++.so.6"), sonames.end());
  // Of this architecture: libc6-i386 has a libm.so.6 too.
  std::string multiarch = Words(Output({"dpkg-architecture", "--query", "DEB_HOST_MULTIARCH"})).at(0);
  for (const std::string& soname : sonames) {
    // "libssl3:amd64: /usr/lib/x86_64-linux-gnu/libssl.so.3"
    std::string owner = Words(Output({"dpkg-query", "--search", "*/" + multiarch + "/" + soname})).at(0);
    owner = owner.substr(0, owner.find(':'));
    EXPECT_TRUE(depends.contains(owner)) << soname << " comes from " << owner << ", Depends: " << Field("Depends");
  }
}

TEST_F(Package, ShipsAStrippedProgramAndDocumentsDebianCanRead) {
  std::string sections = Output({"readelf", "--section-headers", "--wide", root() + "/usr/bin/tessarow"});
  EXPECT_EQ(sections.find(".symtab"), std::string::npos);
  EXPECT_EQ(sections.find(".debug_"), std::string::npos);

  // gzip -9n: no file name and no time stamp in the header.
  for (const char* packed : {"/usr/share/man/man1/tessarow.1.gz", "/usr/share/doc/tessarow/changelog.gz"}) {
    std::string bytes = ReadFile(root() + packed);
    ASSERT_GE(bytes.size(), 10u) << packed;
    EXPECT_EQ(bytes[3] & 0x08, 0) << packed << " holds a file name";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << packed << " holds a time stamp";
  }

  std::string page = root() + "/usr/share/man/man1/tessarow.1.gz";
  for (const package_testing::Complaint& complaint : package_testing::FormatterComplaints(page)) {
    ADD_FAILURE() << complaint.formatter << ": " << complaint.text;
  }
  EXPECT_NE(package_testing::Rendered(page).find("tessarow " TESSAROW_VERSION " "), std::string::npos);

  std::string changelog = Unzipped("/usr/share/doc/tessarow/changelog.gz");
  EXPECT_EQ(Output({"dpkg-parsechangelog", "--file", changelog, "--show-field", "Version"}), TESSAROW_VERSION "\n");
  EXPECT_EQ(Output({"dpkg-parsechangelog", "--file", changelog, "--show-field", "Source"}), "tessarow\n");

  std::string copyright = ReadFile(root() + "/usr/share/doc/tessarow/copyright");
  EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  EXPECT_NE(copyright.find("\nLicense: Apache-2.0\n"), std::string::npos);
}

// The package's files laid over /usr, as after installing it: the program
// runs, man finds the page by name, and each shell, as it comes on a
// Debian user's account, finds its completion script without any set-up.
TEST_F(Package, WorksAsInstalled) {
  testing_support::OverlayMount installed(root() + "/usr", "/usr");
  if (installed.failure()) GTEST_SKIP() << *installed.failure();
  completion_testing::Sandbox sandbox;
  testing_support::ProcessOptions options = sandbox.Options();
  options.env["PATH"] = "/usr/bin:/bin";

  ProcessResult help = RunProcess({"tessarow", "--help"}, options);
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out, testing_support::RunTessarow({"--help"}).out);

  EXPECT_EQ(Output({"man", "--where", "tessarow"}), "/usr/share/man/man1/tessarow.1.gz\n");

  using completion_testing::Shell;
  for (Shell shell : {Shell::kBash, Shell::kZsh, Shell::kFish}) {
    EXPECT_TRUE(completion_testing::FindsTheScript(shell, "", options)) << static_cast<int>(shell);
  }
}

}  // namespace
