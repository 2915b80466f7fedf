// The reports that tessarow must print over the test domain, computed from
// the directory's own answers (ldapsearch) on one port as one user, by the
// rules of the reports written out once more by hand: groups in byte order
// of their names, members and memberOf values in the order the server sent
// them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fixtures/samba_ad/ad_domain.h"
#include "fixtures/samba_ad/directory_answers.h"

namespace ad_reports {

inline constexpr char kAws[] = "AWS SSO";
inline constexpr char kDivvy[] = "WW DivvyCloud";

class ExpectedReports {
 public:
  ExpectedReports(const testing_support::AdDomain& domain, int port, std::string user);

  // `accounts -a` / `-d`: every account group of the prefix.
  std::string AllAccounts(const std::string& prefix) const;
  // `accounts -e ADDRESS -a` / `-d`: the person's account groups of the prefix.
  std::string PersonsAccounts(const std::string& email, const std::string& prefix) const;
  // `accounts -e ADDRESS`: every group in the person's memberOf.
  std::string PersonsGroups(const std::string& email) const;
  // `members -a ACCOUNT` (prefix "AWS SSO ACCOUNT") or `members -d` (prefix
  // "WW DivvyCloud "): each role group with its members.
  std::string Members(const std::string& prefix, bool showEmail) const;

 private:
  testing_support::DirectoryAnswer Search(const std::string& filter, const std::vector<std::string>& attributes) const;
  // The groups whose cn begins with `prefix`, in byte order of cn, then DN.
  const std::vector<testing_support::DirectoryEntry>& Groups(const std::string& prefix) const;
  // The DN of the first entry whose mail is `email`; empty when none.
  std::string PersonDn(const std::string& email) const;

  const testing_support::AdDomain& domain_;
  int port_;
  std::string user_;
  // Groups() by prefix: several reports of one command search the same.
  mutable std::map<std::string, std::vector<testing_support::DirectoryEntry>> groups_;
  // Every entry of object class user: DN -> its name and mail values, in
  // the order sent (what a member look-up answers).
  std::map<std::string, std::vector<std::string>> users_;
};

// One run of tessarow and the reports it must print between the command's
// opening and closing empty lines.
struct ReportCase {
  std::vector<std::string> args;
  std::string reports;
};

// Runs each case on `port` bound with each of Jane's names, and expects
// exactly its reports, nothing on standard error and exit status 0.
void ExpectReportsWithEachBindName(const testing_support::AdDomain& domain, int port,
                                   const std::vector<ReportCase>& cases);

}  // namespace ad_reports
