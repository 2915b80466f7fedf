// The error value of the directory client: either a directory error (a result
// code and its cause) or a plain text with no code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessarow::ldapclient {

// Client-side result codes, above the range a server uses.
inline constexpr int64_t kNetworkError = 200;
inline constexpr int64_t kFilterCompileError = 201;

// One failure of the directory client.
struct Error {
  // The LDAP result code; absent for the plain failures ("unable to send
  // request: ...", "unable to read LDAP response packet: ...").
  std::optional<int64_t> code;
  std::string cause;

  // "LDAP Result Code %d \"%s\": %s" for a directory error, else the cause.
  std::string Text() const;
};

Error DirectoryError(int64_t code, std::string cause);
Error PlainError(std::string text);

// The name of a result code ("Invalid Credentials"), or empty text for a code
// outside the table. The full value counts: 256 is not 0.
std::string_view ResultCodeName(int64_t code);

}  // namespace tessarow::ldapclient
