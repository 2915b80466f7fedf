// The one error value of the directory client: a directory error (an LDAP
// result code and its cause) or a plain text with no code, from the socket up
// to the paged search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessarow::ldapclient {

// Client-side result codes, above the range a server uses.
inline constexpr int64_t kNetworkError = 200;
inline constexpr int64_t kFilterCompileError = 201;

// One failure of the directory client.
struct Error {
  // The LDAP result code; absent for the plain failures ("unable to send
  // request: ...", "unable to read LDAP response packet: ...", and the
  // descriptions of the stream and the BER decoder that they wrap).
  std::optional<int64_t> code;
  std::string cause;
  // Decoding ran out of bytes inside an element, so more bytes may complete
  // it; the cause is then "unexpected EOF".
  bool truncated = false;
  // A wait for the server ran out of its time limit; the cause is then
  // "timed out", for the session to say what was waited for.
  bool timedOut = false;

  static Error Directory(int64_t code, std::string cause);
  static Error Network(std::string cause) { return Directory(kNetworkError, std::move(cause)); }
  static Error FilterCompile(std::string cause) { return Directory(kFilterCompileError, std::move(cause)); }
  static Error Plain(std::string text);
  static Error Truncated();
  static Error TimedOut();

  // "LDAP Result Code %d \"%s\": %s" for a directory error, else the cause.
  std::string Text() const;
};

// The name of a result code ("Invalid Credentials"), or empty text for a code
// outside the table. The full value counts: 256 is not 0.
std::string_view ResultCodeName(int64_t code);

}  // namespace tessarow::ldapclient
