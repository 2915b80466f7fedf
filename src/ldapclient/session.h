// A directory session: the stream to the server, the message-ID counter, the
// requests in flight and the closed state. Synchronous: a caller that waits
// for a response reads the stream itself. A message for another request in
// flight is kept for that request; a message for no request in flight is
// handed to the caller's reporter on the way and skipped.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/byte_stream.h"
#include "ldapclient/entry.h"
#include "ldapclient/error.h"
#include "ldapclient/receive_buffer.h"
#include "ldapclient/wait_ticker.h"

namespace tessarow::ldapclient {

class Session {
 public:
  // What the session meets on the stream that answers no request. Each call
  // comes at the moment it happens, on the caller's thread, and the session
  // goes on afterwards; the caller decides what a notice means. As a
  // WaitTicker it may also ask for a sign of life while a wait lasts.
  class Reporter : public WaitTicker {
   public:
    virtual ~Reporter() = default;
    // A whole message whose ID no request waits for; `closing` tells whether
    // the session is closed. `message` is valid during the call only.
    virtual void UnexpectedMessage(int64_t messageId, bool closing, const ber::Element& message) = 0;
    // A message the session cannot take apart; the session closes after it.
    virtual void Fault(std::string_view description) = 0;
    // The session is about to wait on the network: a name lookup and
    // connect, a write, a read that waits, the TLS handshake. The moment for
    // the caller to let out what it holds back, so nothing it has formed
    // waits on the server.
    virtual void BeforeBlocking() = 0;
  };

  // Checks the form of `address` (ldapclient/server_address.h), then opens
  // the TCP connection; resolution and connection share `limit`. Every wait
  // of the session, this one included, ticks the reporter as it asks
  // (WaitTicker); a blocking write does not. With a `waitLimit`, each later
  // wait for the server (a response, each read of the TLS handshake) fails
  // after that much silence, with a network error naming the address, what
  // was waited for and the seconds.
  static std::expected<std::unique_ptr<Session>, Error> Dial(
      std::string_view address, Reporter& reporter, std::chrono::milliseconds limit = std::chrono::seconds(60),
      std::chrono::seconds waitLimit = std::chrono::seconds(0));

  // A session over `stream` to the server named `host` (the name its
  // certificate must carry). The reporter must outlive the session.
  Session(std::unique_ptr<ByteStream> stream, std::string host, Reporter& reporter);

  // The StartTLS extended operation, then the TLS handshake verified against
  // the host part of the address.
  std::expected<void, Error> StartTls();

  // What the address asks for before the bind: StartTLS, or for an ldaps
  // address the TLS handshake at once, with the same checks.
  std::expected<void, Error> Secure();

  // Names what the waits of the caller's requests are for while it lives
  // ("look-up"); a wait that runs out of time says so. The session's own
  // names are "StartTLS" (or "TLS handshake" for ldaps), "bind" and, after
  // the bind, "search".
  class WaitsFor {
   public:
    WaitsFor(Session& session, std::string_view step) : session_(session), before_(session.step_) {
      session.step_ = step;
    }
    ~WaitsFor() { session_.step_ = before_; }
    WaitsFor(const WaitsFor&) = delete;
    WaitsFor& operator=(const WaitsFor&) = delete;

   private:
    Session& session_;
    std::string_view before_;
  };

  // A simple bind with `name` and `password`, sent unchanged.
  std::expected<void, Error> Bind(std::string_view name, std::string_view password);

  // The request exchange. A request takes its message ID when it is built,
  // is sent as one whole message, then its responses are received one at a
  // time until the caller finishes it. Usually one request is in flight at a
  // time; a caller may send more before receiving (member look-ups over a
  // slow link), and each then gets its own responses in the order they came.
  int64_t TakeMessageId() { return nextMessageId_++; }
  std::expected<void, Error> Send(int64_t messageId, std::string_view message);
  // The next response carrying `messageId` (the LDAPMessage); it views the
  // received bytes and stays valid until the next call on this session. One
  // kept earlier comes first, even once the session has closed: it arrived
  // whole before whatever closed it.
  std::expected<ber::Element, Error> Receive(int64_t messageId);
  // Ends the request: messages for it still kept, and any that come later,
  // are reported as answering no request.
  void Finish(int64_t messageId);

  // A buffer to build requests in, reused so each request costs no allocation.
  std::string& requestBuffer() { return request_; }
  // The same for what a search builds; one search at a time uses them.
  SearchBuffers& searchBuffers() { return search_; }

  bool closed() const { return closed_; }

 private:
  // What reading the next message produced.
  enum class Next { kMessage, kNothingYet, kFailed };
  Next ReadMessage(bool wait);
  // Takes the whole message at the front of what has arrived, if it is whole.
  std::expected<size_t, Error> DecodeBuffered();
  void ReadFailed(std::string_view description);
  // A read failed with `error`: closes the session with the error that
  // every waiting request gets.
  void ReadFailed(const Error& error);
  // The first bytes of a dialled session are no LDAP message: says what
  // they look like instead, and closes.
  void NotLdap();
  // The error of a wait for `step` that ran out of time.
  Error WaitExpired(std::string_view step) const;
  // Hands the message just read to the request `waitingFor` (through
  // `*matched`), keeps it for another request in flight, or gives it to the
  // reporter; false when it closed the session.
  bool Dispatch(std::optional<int64_t> waitingFor, bool* matched);
  bool InFlight(int64_t messageId) const;
  // Hands out the first kept message for `messageId`, if there is one.
  bool TakeKept(int64_t messageId);
  // Reads and reports whatever has already arrived, without waiting, as a
  // background reader would have done before the next request goes out.
  void DrainArrived();
  void CloseSession();
  // Makes room for the next read; false when the memory is not there.
  bool MakeRoom();
  // Gives back a block grown for a large message once little of it is left.
  void ShrinkIfDrained();
  std::string_view Buffered() const { return {buffer_.data() + start_, end_ - start_}; }

  std::unique_ptr<ByteStream> stream_;
  std::string host_;
  Reporter& reporter_;
  int64_t nextMessageId_ = 1;
  std::vector<int64_t> inFlight_;  // sent and not finished, in the order sent
  // Whole messages for a request in flight that came while the session
  // waited for another, in arrival order; and the one last handed out.
  struct Kept {
    int64_t messageId;
    std::string bytes;
  };
  std::deque<Kept> kept_;
  std::string keptOut_;
  bool closed_ = false;
  std::optional<Error> closeError_;

  // Set by Dial: the address as messages show it ("host:port"), how it is
  // secured, and the limit of each wait (zero: none). A session made
  // otherwise has no address and tells nothing about the server.
  std::string address_;
  bool tlsFromTheStart_ = false;
  std::chrono::seconds waitLimit_{0};
  std::string_view step_ = "search";
  bool heardLdap_ = false;  // a whole LDAP message has arrived
  bool foreign_ = false;    // closed because the first bytes were no LDAP

  // Received bytes not yet handed out live in buffer_[start_, end_); the
  // message last handed out is the `handedOut_` bytes after start_.
  ReceiveBuffer buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
  size_t handedOut_ = 0;
  size_t needed_ = 0;            // bytes the message at start_ needs before decoding is tried again
  bool neededDeclared_ = false;  // needed_ is the message's declared size
  ber::Element message_;         // the message last handed out
  std::string request_;
  SearchBuffers search_;
};

}  // namespace tessarow::ldapclient
