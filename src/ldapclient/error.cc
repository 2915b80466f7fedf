/*
 * Gives LDAP result codes their names and builds errors from other errors. ResultCodeName searches
 * a table of server codes and the client codes 200 to 205. Within and AsNetwork keep the kind and
 * the errno, so a caller can still test IsTimedOut or IsConnectionReset after the text is
 * rewrapped. Text is the only place where the code and the cause are joined.
 */
#include "ldapclient/error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace tessarow::ldapclient {

namespace {

struct CodeName {
  int64_t code;
  std::string_view name;
};

// Codes not listed here, such as 9 or 15, get no name.
constexpr CodeName kNames[] = {
    {0, "Success"},
    {1, "Operations Error"},
    {2, "Protocol Error"},
    {3, "Time Limit Exceeded"},
    {4, "Size Limit Exceeded"},
    {5, "Compare False"},
    {6, "Compare True"},
    {7, "Auth Method Not Supported"},
    {8, "Strong Auth Required"},
    {10, "Referral"},
    {11, "Admin Limit Exceeded"},
    {12, "Unavailable Critical Extension"},
    {13, "Confidentiality Required"},
    {14, "Sasl Bind In Progress"},
    {16, "No Such Attribute"},
    {17, "Undefined Attribute Type"},
    {18, "Inappropriate Matching"},
    {19, "Constraint Violation"},
    {20, "Attribute Or Value Exists"},
    {21, "Invalid Attribute Syntax"},
    {32, "No Such Object"},
    {33, "Alias Problem"},
    {34, "Invalid DN Syntax"},
    {36, "Alias Dereferencing Problem"},
    {48, "Inappropriate Authentication"},
    {49, "Invalid Credentials"},
    {50, "Insufficient Access Rights"},
    {51, "Busy"},
    {52, "Unavailable"},
    {53, "Unwilling To Perform"},
    {54, "Loop Detect"},
    {64, "Naming Violation"},
    {65, "Object Class Violation"},
    {66, "Not Allowed On Non Leaf"},
    {67, "Not Allowed On RDN"},
    {68, "Entry Already Exists"},
    {69, "Object Class Mods Prohibited"},
    {71, "Affects Multiple DSAs"},
    {80, "Other"},
    {200, "Network Error"},
    {201, "Filter Compile Error"},
    {202, "Filter Decompile Error"},
    {203, "Debugging Error"},
    {204, "Unexpected Message"},
    {205, "Unexpected Response"},
};

}  // namespace

std::string_view ResultCodeName(int64_t code) {
  for (const CodeName& entry : kNames) {
    if (entry.code == code) return entry.name;
  }
  // An unknown code therefore shows as an empty quoted name in Text.
  return {};
}

// There is no LDAP code: the cause is the system's description of the errno.
Error Error::System(int number) { return Error(Kind::kSystem, std::nullopt, std::strerror(number), number); }

// Example: cause "timed out" with before "unable to read: " gives "unable to read: timed out", and
// it is still kTimedOut.
Error Error::Within(std::string_view before, std::string_view after) const {
  std::string text;
  text.reserve(before.size() + cause_.size() + after.size());
  text.append(before).append(cause_).append(after);
  return Error(kind_, code_, std::move(text), systemError_);
}

// The old cause is dropped, not wrapped, and the code becomes 200 whatever it was.
Error Error::AsNetwork(std::string cause) const { return Error(kind_, kNetworkError, std::move(cause), systemError_); }

// Only a failed system call with ECONNRESET counts as a reset; other kinds never match.
bool Error::IsConnectionReset() const { return kind_ == Kind::kSystem && systemError_ == ECONNRESET; }

std::string Error::Text() const {
  // A codeless error is shown as its cause alone.
  if (!code_) return cause_;
  // Example: code 49 with cause "bad" gives: LDAP Result Code 49 "Invalid Credentials": bad.
  std::string text = "LDAP Result Code ";
  text += std::to_string(*code_);
  text += " \"";
  text += ResultCodeName(*code_);
  text += "\": ";
  text += cause_;
  return text;
}

}  // namespace tessarow::ldapclient
