// --nested against a real Active Directory domain controller, on the domain
// port and on the global catalog: nested teams added to the domain for this
// test alone (and removed after it), the reports compared with those that
// tests/support/nested_reports.py computes from ldapsearch's answers. Here a
// nested team holds more members than the server hands out in one entry
// (1,500), so they come in ranges, and the server keeps memberOf itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/samba_ad/ad_domain.h"
#include "support/process.h"

namespace {

using testing_support::AdDomain;
using testing_support::ProcessResult;

constexpr char kAccount[] = "314159265358";
constexpr char kOu[] = "OU=Nested Teams,DC=keldor,DC=example";
constexpr int kBigTeam = 1600;  // contacts in Big Team, past the server's 1,500

std::string In(const std::string& cn) { return "CN=" + cn + "," + kOu; }

// The teams: a role three levels above Ada, a cycle, Bo reachable by two
// paths of one length, a contact, and Big Team with more values than one
// entry holds.
std::string TeamsLdif() {
  std::string ldif = "dn: " + std::string(kOu) + "\nobjectClass: organizationalUnit\n\n";
  auto user = [&](const std::string& cn, const std::string& login) {
    ldif += "dn: " + In(cn) + "\nobjectClass: user\nsAMAccountName: " + login + "\nmail: " + login +
            "@keldor.example\nuserAccountControl: 514\n\n";
  };
  auto contact = [&](const std::string& cn) { ldif += "dn: " + In(cn) + "\nobjectClass: contact\n\n"; };
  auto group = [&](const std::string& cn, const std::vector<std::string>& members) {
    ldif += "dn: " + In(cn) + "\nobjectClass: group\n";
    for (const std::string& member : members) ldif += "member: " + member + "\n";
    ldif += "\n";
  };
  user("Nest\\, Ada", "ada.nest");
  user("Nest\\, Bo", "bo.nest");
  contact("Nest Contact");
  std::vector<std::string> big;
  for (int i = 0; i < kBigTeam; ++i) {
    std::string cn = "Big Member " + std::to_string(1000 + i);
    contact(cn);
    big.push_back(In(cn));
  }
  big.push_back(In("Nest\\, Bo"));
  group("SRE", {In("Nest\\, Ada")});
  group("Platform Admins", {In("SRE")});
  group("Team Alpha", {In("Nest\\, Bo")});
  group("Team Beta", {In("Nest\\, Bo"), In("Nest Contact")});
  group("Big Team", big);
  group("Loop B", {In("Nest\\, Ada")});
  group("Loop A", {In("Loop B")});
  ldif += "dn: " + In("Loop B") + "\nchangetype: modify\nadd: member\nmember: " + In("Loop A") + "\n\n";
  group(std::string("AWS SSO ") + kAccount + " Admin",
        {In("Platform Admins"), In("Team Beta"), In("Team Alpha")});
  group(std::string("AWS SSO ") + kAccount + " Loop", {In("Loop A")});
  group(std::string("AWS SSO ") + kAccount + " Big", {In("Big Team")});
  return ldif;
}

// Runs ldbadd, ldbmodify or ldbdel on the running domain's database.
void Ldb(const AdDomain& domain, std::vector<std::string> argv) {
  const std::string dir = domain.Get("AD_DIR") + "/domain";
  argv.insert(argv.begin() + 1, {"-H", dir + "/private/sam.ldb", "--configfile=" + dir + "/etc/smb.conf"});
  testing_support::ProcessOptions options;
  options.timeoutSeconds = 300;
  ProcessResult run = testing_support::RunProcess(argv, options);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ASSERT_EQ(run.out.find("ERR"), std::string::npos) << run.out;
}

// The teams for the length of one test.
class NestedTeams {
 public:
  explicit NestedTeams(const AdDomain& domain) : domain_(domain) {
    std::string adds, modifies;
    const std::string ldif = TeamsLdif();
    // ldbadd takes the entries; the one change (closing the cycle) goes to
    // ldbmodify, once both groups exist.
    const size_t change = ldif.find("dn: " + In("Loop B") + "\nchangetype");
    const size_t end = ldif.find("\n\n", change) + 2;
    adds = ldif.substr(0, change) + ldif.substr(end);
    modifies = ldif.substr(change, end - change);
    files_.WriteFile("adds.ldif", adds);
    files_.WriteFile("modifies.ldif", modifies);
    Ldb(domain_, {"ldbadd", files_.path() + "/adds.ldif"});
    Ldb(domain_, {"ldbmodify", files_.path() + "/modifies.ldif"});
  }
  ~NestedTeams() { Ldb(domain_, {"ldbdel", "-r", kOu}); }

 private:
  const AdDomain& domain_;
  testing_support::TempDir files_;
};

std::string Expected(const AdDomain& domain, int port, const std::vector<std::string>& args) {
  testing_support::ProcessOptions options;
  options.env["LDAP_URI"] = "ldap://127.0.0.1:" + std::to_string(port);
  options.env["LDAP_BINDDN"] = domain.Get("AD_UPN");
  options.env["LDAP_PASSWORD"] = domain.Password();
  options.env["LDAP_BASE"] = domain.Get("AD_BASE");
  options.env["LDAPTLS_CACERT"] = domain.CaFile();
  options.timeoutSeconds = 300;
  std::vector<std::string> argv = {"python3", TESSAROW_SOURCE_DIR "/tests/support/nested_reports.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult run = testing_support::RunProcess(argv, options);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

TEST(AdNested, ReportsAtAnyDepthOnBothPorts) {
  TESSAROW_REQUIRE_AD_DOMAIN();
  const AdDomain& domain = AdDomain::Shared();
  NestedTeams teams(domain);
  const std::string aws = std::string("AWS SSO ") + kAccount;
  for (int port : testing_support::kAdPorts) {
    struct Case {
      std::vector<std::string> args;
      std::string out;
    };
    const std::vector<Case> cases = {
        {{"members", "-a", kAccount, "-e", "--nested"}, Expected(domain, port, {"members", aws, "--email"})},
        {{"accounts", "-e", "ada.nest@keldor.example", "--nested"},
         Expected(domain, port, {"accounts", "ada.nest@keldor.example"})},
        {{"accounts", "-e", "bo.nest@keldor.example", "-a", "--nested"},
         Expected(domain, port, {"accounts", "bo.nest@keldor.example", "AWS SSO"})},
    };
    for (const Case& c : cases) {
      ProcessResult run = domain.Run(c.args, port, domain.Get("AD_UPN"));
      const std::string label = testing::PrintToString(c.args) + " on port " + std::to_string(port);
      EXPECT_EQ(run.out, "\n" + c.out + "\n") << label;
      EXPECT_EQ(run.err, "") << label;
      EXPECT_EQ(run.status, 0) << label;
    }
    // Big Team's members all came, in ranges: 1,600 contacts and Bo.
    const std::string& members = cases[0].out;
    // Admin: heading, Ada, Bo, the contact, empty line; Big: heading, the
    // contacts, Bo, empty line; Loop: heading, Ada, empty line.
    EXPECT_EQ(std::count(members.begin(), members.end(), '\n'), 5 + (kBigTeam + 3) + 3) << members.substr(0, 2000);
  }
}

}  // namespace
