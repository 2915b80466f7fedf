#include "ldapclient/error.h"

#include <utility>

namespace tessarow::ldapclient {

namespace {

struct CodeName {
  int64_t code;
  std::string_view name;
};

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
  return {};
}

std::string Error::Text() const {
  if (!code) return cause;
  std::string text = "LDAP Result Code ";
  text += std::to_string(*code);
  text += " \"";
  text += ResultCodeName(*code);
  text += "\": ";
  text += cause;
  return text;
}

Error Error::Directory(int64_t code, std::string cause) { return Error{code, std::move(cause), false, false}; }

Error Error::Plain(std::string text) { return Error{std::nullopt, std::move(text), false, false}; }

Error Error::Truncated() { return Error{std::nullopt, "unexpected EOF", true, false}; }

Error Error::TimedOut() { return Error{std::nullopt, "timed out", false, true}; }

}  // namespace tessarow::ldapclient
