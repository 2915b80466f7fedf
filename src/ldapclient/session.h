// A directory session: the stream to the server, which it alone reads and
// writes; a MessageReader it feeds what arrives, to frame it; a Dispatcher
// that routes each message by its ID; the message-ID counter, the closed
// state and the requests held back for one write (Burst); and the exchanges
// of its own (StartTLS, the bind). Synchronous: a caller that waits for a
// response reads the stream itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/byte_stream.h"
#include "ldapclient/dispatcher.h"
#include "ldapclient/entry.h"
#include "ldapclient/error.h"
#include "ldapclient/message_reader.h"
#include "ldapclient/tls_stream.h"
#include "ldapclient/wait_listener.h"

namespace tessarow::ldapclient {

class Session {
 public:
  // What the session meets on the stream that answers no request
  // (Dispatcher::Reporter), each call on the caller's thread, the session
  // going on afterwards; and, as a WaitListener, every wait on the network
  // of a session made by Dial (the name lookup and connect, each write, each
  // read that waits, those of the TLS handshake too) before it begins: the
  // moment for the caller to let out what it holds back, so nothing it has
  // formed waits on the server. It may also ask for a sign of life while a
  // wait lasts.
  class Reporter : public Dispatcher::Reporter, public WaitListener {};

  // Checks the form of `address` (ldapclient/server_address.h), then opens
  // the TCP connection; resolution and connection share `limit`. Every wait
  // of the session, this one included, ticks the reporter as it asks
  // (WaitListener); a blocking write does not. With a `waitLimit`, each later
  // wait for the server (a response, each read of the TLS handshake) fails
  // after that much silence, with a network error naming the address, what
  // was waited for and the seconds.
  static std::expected<std::unique_ptr<Session>, Error> Dial(std::string_view address, Reporter& reporter,
                                                             std::chrono::milliseconds limit = std::chrono::seconds(60),
                                                             std::chrono::seconds waitLimit = std::chrono::seconds(0));

  // A session over `stream` to the server named `host` (the name its
  // certificate must carry), securing it with `stackTls`. The reporter must
  // outlive the session.
  Session(std::unique_ptr<ByteStream> stream, std::string host, Reporter& reporter, TlsStacker stackTls = StackTls);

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
  // Writes `message`, after reporting what has already arrived; within a
  // Burst, holds it back instead (a closed session refuses it at once).
  std::expected<void, Error> Send(int64_t messageId, std::string_view message);
  // The next response carrying `messageId` (the LDAPMessage); it views the
  // received bytes and stays valid until the next call on this session. One
  // kept earlier comes first, even once the session has closed: it arrived
  // whole before whatever closed it. A request held back by a Burst whose
  // write failed gets that failure ("unable to send request: ...").
  std::expected<ber::Element, Error> Receive(int64_t messageId);
  // Ends the request: messages for it still kept, and any that come later,
  // are reported as answering no request.
  void Finish(int64_t messageId);

  // While one lives, Send holds requests back and they go out together, in
  // one write to the stream (so over TLS in one record): when the outermost
  // burst ends, or when the session is about to wait for an answer and
  // nothing more has arrived, whichever comes first. The bytes and their
  // order stay those of the requests sent one by one. `members -a
  // 999999999999 -e` with 32 look-ups in flight against bench/run's
  // directory: 274.5 million instructions (callgrind) against 357.1 million
  // with each request written as it is sent; 1,325 writes to the socket and
  // 1,322 to standard output (strace) against 9,974 and 9,972; CPU time
  // 0.58× and wall time 0.88× (medians of 11 runs side by side).
  class Burst {
   public:
    explicit Burst(Session& session) : session_(session) { ++session.bursts_; }
    ~Burst();
    Burst(const Burst&) = delete;
    Burst& operator=(const Burst&) = delete;

   private:
    Session& session_;
  };

  // A buffer to build requests in, reused so each request costs no allocation.
  std::string& requestBuffer() { return request_; }
  // The same for a filter compiled to go into one request; nothing keeps
  // it past the request it was built for. Callgrind, `members -a
  // 999999999999 -e` against bench/run's directory: 352.5 million
  // instructions, 359.6 million with a fresh string for each look-up.
  std::string& filterBuffer() { return filter_; }
  // The same for the entries a search decodes; one entry at a time uses them.
  EntryBuffers& entryBuffers() { return entries_; }

  bool closed() const { return closed_; }

 private:
  // Stacks TLS on the stream, which has already read `received` of it.
  std::expected<void, Error> SecureStream(std::string_view received);
  // Sends the request in requestBuffer() under `id` and takes its one
  // response: the LDAPResult, or the error it carries. `operation` names the
  // session's own step in the error's cause ("StartTLS"); empty: the result's
  // text alone.
  std::expected<void, Error> Exchange(int64_t id, std::string_view operation);
  // Reads the stream until the reader has the next message; true when it
  // has, false when, without `wait`, nothing whole has arrived yet. This is
  // the one place the stream is read.
  std::expected<bool, Error> ReadMessage(bool wait);
  // Reads the next message and routes it; what the dispatcher made of it,
  // nullopt when nothing came (without `wait`) or the session closed.
  std::optional<Dispatcher::Route> ReadAndRoute(std::optional<int64_t> waitingFor, bool wait);
  // Reading failed: closes the session with the error that every waiting
  // request gets, with a hint chosen by its kind.
  void ReadFailed(const Error& error);
  // Why a request cannot go out on a closed session.
  Error Refused() const;
  // Writes the requests held back, in one write; on failure each of them
  // gets the error at its Receive.
  void WriteHeld();
  void CloseWith(Error error);
  // The error of a wait for `step` that ran out of time.
  Error WaitExpired(std::string_view step) const;
  // Reads and reports whatever has already arrived, without waiting, as a
  // background reader would have done before the next request goes out.
  void DrainArrived();
  void CloseSession();

  std::unique_ptr<ByteStream> stream_;  // the top of the stack
  std::string host_;
  TlsStacker stackTls_;
  Reporter& reporter_;
  MessageReader reader_;
  Dispatcher dispatcher_;
  int64_t nextMessageId_ = 1;
  bool closed_ = false;
  std::optional<Error> closeError_;

  // Set by Dial: the address as messages show it ("host:port"), how it is
  // secured, and the limit of each wait (zero: none). A session made
  // otherwise has no address and tells nothing about the server.
  std::string address_;
  bool tlsFromTheStart_ = false;
  std::chrono::seconds waitLimit_{0};
  std::string_view step_ = "search";
  bool foreign_ = false;  // closed because the first bytes were no LDAP

  ber::Element message_;  // the message last handed out

  int bursts_ = 0;                // Burst objects alive
  std::string held_;              // the requests held back, one after another
  std::vector<int64_t> heldIds_;  // their message IDs
  struct Unsent {
    int64_t messageId;
    Error error;
  };
  std::vector<Unsent> unsent_;  // held back, and the write failed

  std::string request_;
  std::string filter_;
  EntryBuffers entries_;
};

}  // namespace tessarow::ldapclient
