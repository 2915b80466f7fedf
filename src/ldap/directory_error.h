// A failure of the directory layer: its kind, for code to decide on, and the
// one text for people. The client's error is wrapped once, where a request
// of the session directory fails (ldap/session_directory.h); above that only
// this type travels, and nothing tells kinds apart by their text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ldapclient/error.h"

namespace tessarow::ldap {

class DirectoryError {
 public:
  enum class Kind {
    kRefused,   // the server answered with a result code: a bind it refused, a search it would not run
    kNetwork,   // the connection could not be opened or secured, broke, or carried what is no LDAP
    kTimedOut,  // a wait for the server ran out of its time limit
    kBadValue,  // a value that no request may hold (Filter Compile Error); nothing was sent for it
  };

  // The client's failure as this layer's, its text unchanged.
  static DirectoryError FromClient(const ldapclient::Error& error);

  // A result code the server answered with, and its diagnostic message:
  // "LDAP Result Code %d \"%s\": %s", as the client words it.
  static DirectoryError Refused(int64_t code, std::string_view cause);
  // A broken connection, in the words of `text`.
  static DirectoryError Network(std::string text);

  Kind kind() const { return kind_; }
  bool IsRefused() const { return kind_ == Kind::kRefused; }
  bool IsNetworkFailure() const { return kind_ == Kind::kNetwork; }
  bool IsTimedOut() const { return kind_ == Kind::kTimedOut; }
  bool IsBadValue() const { return kind_ == Kind::kBadValue; }

  // The LDAP result code, for a failure that has one.
  std::optional<int64_t> code() const { return code_; }

  // What the fatal line says.
  const std::string& Text() const { return text_; }

 private:
  DirectoryError(Kind kind, std::optional<int64_t> code, std::string text)
      : kind_(kind), code_(code), text_(std::move(text)) {}

  Kind kind_;
  std::optional<int64_t> code_;
  std::string text_;
};

}  // namespace tessarow::ldap
