// What the directory layer tells its caller besides results and failures, at
// the moment it happens; the caller decides where each notice goes. A
// message that answered no request comes with its listing, formed here, so
// the caller needs nothing of the protocol below.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/session.h"

namespace tessarow::ldap {

// The readable listing of one message (ldapclient/ber_listing.h): one line
// per element, handed on as each is formed, so a huge message is listed in
// little memory. Valid during the notice only.
class MessageListing {
 public:
  explicit MessageListing(const ldapclient::ber::Element& message) : message_(message) {}
  void ForEachLine(const std::function<void(std::string_view)>& emit) const;

 private:
  const ldapclient::ber::Element& message_;
};

class Notices : public ldapclient::Session::Reporter {
 public:
  // A whole message whose ID no request waits for; `closing`: the session
  // closed with it.
  virtual void UnansweredMessage(int64_t messageId, bool closing, const MessageListing& listing) = 0;

  // A search was given an empty filter or no attribute names: nothing was
  // sent, and the result is empty.
  virtual void EmptyInput() = 0;

  // Where a session stands, for a sign of life while it works: Connect
  // tells its stages. `subject` is valid during the call only; nothing by
  // default.
  enum class Stage {
    kConnecting,  // subject: the server address; the TCP connection is not open yet
    kLoggingIn,   // subject: the server address; StartTLS, TLS and the bind
    kSearching,   // the session is bound and the report's searches run
  };
  virtual void Progress(Stage /*stage*/, std::string_view /*subject*/) {}

  // Groups nested deeper than the expansion reads (ldap/nested_groups.h):
  // `group` (its name) was not expanded. Valid during the call only.
  virtual void NestingTooDeep(std::string_view /*group*/) {}

 private:
  void UnexpectedMessage(int64_t messageId, bool closing, const ldapclient::ber::Element& message) final;
};

}  // namespace tessarow::ldap
