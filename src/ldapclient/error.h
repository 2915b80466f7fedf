// The one error value of the directory client, from the socket up to the
// paged search: what happened as a kind, for code to decide on (a reset, a
// wait that ran out, a server that answered in plain LDAP), and the text
// for people, with the LDAP result code that a directory error shows.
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

// One failure of the directory client. The kind says what happened and is
// what callers decide on; the code and the cause are only shown, by Text().
class Error {
 public:
  enum class Kind : uint8_t {
    kResult,                 // the server answered with a result code other than success
    kFilter,                 // a filter text that does not compile
    kAddress,                // a server address of the wrong form, or a name that does not resolve
    kSystem,                 // a system call failed; systemError() holds its errno
    kTimedOut,               // a wait for the server ran out of its time limit
    kEndOfStream,            // the server ended the stream where more was due
    kClosed,                 // the session or the stream was closed already
    kTruncated,              // the bytes end inside a BER element: more may complete it
    kMalformed,              // received bytes that are no BER, or no LDAP message of the form due
    kNotLdap,                // the server's first bytes are no LDAP message: it speaks something else
    kPlainLdapOnTlsPort,     // a TLS handshake answered with an LDAP message: the port speaks plain LDAP
    kClosedDuringHandshake,  // the server closed the connection during the TLS handshake
    kTls,                    // TLS failed: a certificate that does not verify, an alert, the library's refusal
    kLocal,                  // this machine could not do its part: the TLS library, the trust store, memory
  };

  // A directory error: the server's result `code` and its diagnostic.
  static Error Directory(int64_t code, std::string cause) { return Error(Kind::kResult, code, std::move(cause)); }
  // A network error (code 200) of `kind`.
  static Error Network(Kind kind, std::string cause) { return Error(kind, kNetworkError, std::move(cause)); }
  static Error FilterCompile(std::string cause) { return Error(Kind::kFilter, kFilterCompileError, std::move(cause)); }
  // A failure of `kind` told by its text alone, with no code.
  static Error Plain(Kind kind, std::string text) { return Error(kind, std::nullopt, std::move(text)); }
  // A system call failed with `number` (an errno): the system's description.
  static Error System(int number);
  static Error Truncated() { return Plain(Kind::kTruncated, "unexpected EOF"); }
  static Error EndOfStream() { return Plain(Kind::kEndOfStream, "unexpected EOF"); }
  static Error TimedOut() { return Plain(Kind::kTimedOut, "timed out"); }
  static Error Malformed(std::string text) { return Plain(Kind::kMalformed, std::move(text)); }

  // The same failure told inside a longer text, `before` + cause + `after`:
  // the kind, the code and the errno stay.
  Error Within(std::string_view before, std::string_view after = {}) const;
  // The same failure as a network error (code 200) with `cause` as its text.
  Error AsNetwork(std::string cause) const;

  Kind kind() const { return kind_; }
  // The LDAP result code; absent for the plain failures ("unable to send
  // request: ...", "unable to read LDAP response packet: ...", and the
  // descriptions of the stream and the BER decoder that they wrap).
  const std::optional<int64_t>& code() const { return code_; }
  const std::string& cause() const { return cause_; }
  // The errno of a failed system call (kSystem), else 0.
  int systemError() const { return systemError_; }

  bool IsTimedOut() const { return kind_ == Kind::kTimedOut; }
  bool IsTruncated() const { return kind_ == Kind::kTruncated; }
  bool IsConnectionReset() const;
  bool IsNotLdap() const { return kind_ == Kind::kNotLdap; }
  bool IsPlainLdapOnTlsPort() const { return kind_ == Kind::kPlainLdapOnTlsPort; }
  bool IsClosedDuringHandshake() const { return kind_ == Kind::kClosedDuringHandshake; }

  // "LDAP Result Code %d \"%s\": %s" with a code, else the cause: the one
  // way out to people.
  std::string Text() const;

 private:
  Error(Kind kind, std::optional<int64_t> code, std::string cause, int systemError = 0)
      : kind_(kind), systemError_(systemError), code_(code), cause_(std::move(cause)) {}

  Kind kind_;
  int systemError_;
  std::optional<int64_t> code_;
  std::string cause_;
};

// The name of a result code ("Invalid Credentials"), or empty text for a code
// outside the table. The full value counts: 256 is not 0.
std::string_view ResultCodeName(int64_t code);

}  // namespace tessarow::ldapclient
