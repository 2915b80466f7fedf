/*
 * Carries a directory session from the dialled socket through securing and the bind to the request
 * exchange. Dial checks the address, connects, and wraps the socket in a SocketStream; Secure then
 * chooses StartTLS or an immediate handshake; Bind and StartTls both run through Exchange. Send
 * writes a request, or holds it while a Burst lives. Receive reads the stream itself through
 * ReadMessage and ReadAndRoute, and the dispatcher returns the message waited for and keeps or
 * reports the rest. Every read failure ends in ReadFailed and CloseWith, so the first error that
 * closed the session is the one each later Receive returns; step_ names what a timed-out wait was
 * for.
 */
#include "ldapclient/session.h"

#include <algorithm>

#include "ldapclient/address.h"
#include "ldapclient/foreign_bytes.h"
#include "ldapclient/messages.h"
#include "ldapclient/server_address.h"
#include "ldapclient/socket_stream.h"
#include "ldapclient/tcp.h"

namespace tessarow::ldapclient {

// The dispatcher reports to the same reporter. address_ stays empty here, so the ldaps hint after
// a reset is never offered for a session built this way.
Session::Session(std::unique_ptr<ByteStream> stream, std::string host, Reporter& reporter, TlsStacker stackTls)
    : stream_(std::move(stream)),
      host_(std::move(host)),
      stackTls_(std::move(stackTls)),
      reporter_(reporter),
      dispatcher_(reporter) {}

std::expected<std::unique_ptr<Session>, Error> Session::Dial(std::string_view address, Reporter& reporter,
                                                             std::chrono::milliseconds limit,
                                                             std::chrono::seconds waitLimit) {
  // A malformed address fails here, before any lookup or connect.
  auto parsed = ParseServerAddress(address);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // The lookup and the connect share `limit`, and the reporter hears each of their waits.
  auto socket = DialTcp(parsed->hostPort, limit, &reporter);
  if (!socket) return std::unexpected(std::move(socket.error()));
  // Computed before the host is moved out of parsed below.
  std::string shown = ShowHostPort(parsed->hostPort);
  // The stream gets waitLimit, so each later read that waits can time out. No stacker is passed,
  // so the default StackTls secures it.
  auto session = std::make_unique<Session>(std::make_unique<SocketStream>(std::move(*socket), &reporter, waitLimit),
                                           std::move(parsed->hostPort.host), reporter);
  session->address_ = std::move(shown);
  session->tlsFromTheStart_ = parsed->security == Security::kTls;
  session->waitLimit_ = waitLimit;
  // A server that speaks another protocol is told as such.
  session->reader_.ExpectLdapFirst();
  return session;
}

std::expected<void, Error> Session::Secure() {
  // Without ldaps this is just StartTls. With ldaps no LDAP has been read before the handshake, so
  // SecureStream gets no bytes already received.
  if (!tlsFromTheStart_) return StartTls();
  step_ = "TLS handshake";
  auto secured = SecureStream({});
  if (!secured) {
    const Error& failure = secured.error();
    // With a waitLimit of 30 s to host:636 this reads "no answer from host:636 to the TLS
    // handshake within 30 seconds".
    if (failure.IsTimedOut()) return std::unexpected(WaitExpired(step_));
    std::string cause = "TLS handshake failed (" + failure.cause() + ")";
    // ldaps to a port that speaks LDAP in the clear (StartTLS): some such
    // servers answer the TLS greeting in LDAP, others just close.
    if (failure.IsPlainLdapOnTlsPort()) {
      cause += "; for StartTLS use ldap://" + address_;
    } else if (failure.IsClosedDuringHandshake()) {
      cause += "; if the port takes StartTLS, use ldap://" + address_;
    }
    return std::unexpected(failure.AsNetwork(std::move(cause)));
  }
  return {};
}

Error Session::WaitExpired(std::string_view step) const {
  long seconds = static_cast<long>(waitLimit_.count());
  // "StartTLS" takes no article: "to StartTLS within 1 second", but "to the bind within 5
  // seconds". The plural follows the count.
  std::string text = "no answer from " + address_ + " to " + (step == "StartTLS" ? "" : "the ") + std::string(step) +
                     " within " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  return Error::Network(Error::Kind::kTimedOut, std::move(text));
}

std::expected<void, Error> Session::Exchange(int64_t id, std::string_view operation) {
  // Inside a Burst, Send only holds the request; Receive below writes it out before it waits.
  if (auto sent = Send(id, request_); !sent) return sent;
  auto response = Receive(id);
  if (!response) return std::unexpected(std::move(response.error()));
  // The ID is finished before the result is decoded, so on success and on failure alike later
  // messages with this ID are reported, not kept.
  Finish(id);
  auto result = ExtractResult(*response);
  // With operation "StartTLS" and diagnostic "unsupported", the cause is "ldap: cannot StartTLS
  // (unsupported)". The bind passes an empty name and gets the diagnostic alone.
  auto cause = [&](std::string_view text) {
    if (operation.empty()) return std::string(text);
    return "ldap: cannot " + std::string(operation) + " (" + std::string(text) + ")";
  };
  if (!result) return std::unexpected(Error::Network(Error::Kind::kMalformed, cause("Invalid packet format")));
  // A non-zero result code becomes a directory error that carries the server's code.
  if (result->code != 0) return std::unexpected(Error::Directory(result->code, cause(result->diagnostic)));
  return {};
}

std::expected<void, Error> Session::StartTls() {
  step_ = "StartTLS";
  int64_t id = TakeMessageId();
  request_.clear();
  AppendStartTlsRequest(request_, id);
  if (auto done = Exchange(id, "StartTLS"); !done) return done;

  // Whatever followed the response on the wire belongs to TLS.
  auto secured = SecureStream(reader_.Pending());
  if (!secured) {
    const Error& failure = secured.error();
    if (failure.IsTimedOut()) return std::unexpected(WaitExpired(step_));
    return std::unexpected(failure.AsNetwork("TLS handshake failed (" + failure.cause() + ")"));
  }
  return {};
}

std::expected<void, Error> Session::SecureStream(std::string_view received) {
  // stream_ is handed to the stacker. On failure, CloseSession closes it only if stream_ still
  // holds one.
  auto secured = stackTls_(std::move(stream_), host_, received);
  if (!secured) {
    // The stream went down with the failed handshake.
    CloseSession();
    return std::unexpected(std::move(secured.error()));
  }
  stream_ = std::move(*secured);
  // The reader and the last message both refer to bytes framed below TLS. Clearing them means the
  // next message is framed from the TLS layer.
  reader_.Clear();
  message_ = {};
  return {};
}

std::expected<void, Error> Session::Bind(std::string_view name, std::string_view password) {
  // step_ names this wait in a timeout. After a successful bind it becomes "search", the name for
  // the caller's later waits.
  step_ = "bind";
  int64_t id = TakeMessageId();
  request_.clear();
  AppendBindRequest(request_, id, name, password);
  // An empty operation, so a failed bind reports the server's diagnostic text as it stands.
  if (auto done = Exchange(id, {}); !done) return done;
  step_ = "search";
  return {};
}

Error Session::Refused() const {
  // A server that spoke first, and not in LDAP (an SSH greeting), is named
  // as such at the first request.
  if (foreign_) return *closeError_;
  // A session that closed for any other reason gets this plain text.
  return Error::Network(Error::Kind::kClosed, "ldap: connection closed");
}

std::expected<void, Error> Session::Send(int64_t messageId, std::string_view message) {
  if (bursts_ > 0) {
    if (closed_) return std::unexpected(Refused());
    // held_ joins the requests in send order, so the one later write carries the same bytes as
    // separate writes would.
    held_ += message;
    heldIds_.push_back(messageId);
    // The dispatcher registers the ID at once, so Receive routes responses for it even before the
    // write has been made.
    dispatcher_.Sent(messageId);
    return {};
  }
  // Draining can itself close the session on a failed read, hence the check just after it.
  if (!closed_) DrainArrived();
  if (closed_) return std::unexpected(Refused());
  if (auto written = stream_->Write(message); !written) {
    return std::unexpected(written.error().Within("unable to send request: "));
  }
  dispatcher_.Sent(messageId);
  return {};
}

Session::Burst::~Burst() {
  // Only the outermost Burst writes, and only when something is held. With two nested bursts, the
  // inner destructor brings the count to 1 and returns.
  if (--session_.bursts_ > 0 || session_.heldIds_.empty()) return;
  // As in Send, what has already arrived is reported before the write.
  if (!session_.closed_) session_.DrainArrived();
  session_.WriteHeld();
}

void Session::WriteHeld() {
  if (heldIds_.empty()) return;
  // On a session that has closed meanwhile the requests are dropped: each
  // gets the error that closed it, as a request written before the close.
  if (!closed_) {
    if (auto written = stream_->Write(held_); !written) {
      Error error = written.error().Within("unable to send request: ");
      // Each held request is finished in the dispatcher and recorded in unsent_, so its Receive
      // returns the write error at once instead of waiting.
      for (int64_t id : heldIds_) {
        dispatcher_.Finish(id);
        unsent_.push_back(Unsent{id, error});
      }
    }
  }
  // Cleared on every path, so no held request is written twice.
  held_.clear();
  heldIds_.clear();
}

std::expected<ber::Element, Error> Session::Receive(int64_t messageId) {
  // A message kept for this ID while reading for another comes first.
  if (const ber::Element* kept = dispatcher_.TakeKept(messageId)) return *kept;
  for (;;) {
    // This is checked on every turn, because WriteHeld inside the loop may add entries.
    auto unsent = std::ranges::find(unsent_, messageId, &Unsent::messageId);
    if (unsent != unsent_.end()) return std::unexpected(unsent->error);
    if (closed_) {
      if (closeError_) return std::unexpected(*closeError_);
      return std::unexpected(Error::Network(Error::Kind::kClosed, "ldap: response channel closed"));
    }
    // Requests held back go out once nothing more has arrived, just before
    // the wait.
    bool wait = heldIds_.empty();
    // With requests held, the read does not wait. If nothing whole has arrived, the held requests
    // go out, and the next turn waits because heldIds_ is then empty.
    std::optional<Dispatcher::Route> route = ReadAndRoute(messageId, wait);
    // Messages routed elsewhere (kept or reported) send the loop round again.
    if (route == Dispatcher::Route::kWaitedFor) return message_;
    if (!route && !wait && !closed_) WriteHeld();
  }
}

void Session::Finish(int64_t messageId) {
  // Also drops any write failure recorded for this ID.
  std::erase_if(unsent_, [&](const Unsent& u) { return u.messageId == messageId; });
  dispatcher_.Finish(messageId);
}

std::expected<bool, Error> Session::ReadMessage(bool wait) {
  auto input = MessageReader::Input::kMayFollow;
  for (;;) {
    auto next = reader_.Next(input);
    // Returns on an error or a whole message. Otherwise the reader needs more bytes.
    if (!next || *next) return next;
    std::span<char> room = reader_.Room();
    // An empty room means the reader cannot grow for this message, so the read stops here instead
    // of looping.
    if (room.empty()) return std::unexpected(Error::Plain(Error::Kind::kLocal, "cannot hold the message in memory"));
    // While a message of indefinite length arrives, look before waiting,
    // so a pause in the stream (the message may be whole) is noticed.
    bool look = !wait || reader_.LookBeforeWaiting();
    // Read waits only when `look` is false. A read that does not wait returns size 0 when no data
    // is there.
    auto got = stream_->Read(room, !look);
    if (!got) return std::unexpected(std::move(got.error()));
    if (got->endOfStream) {
      // The end of the stream goes to the reader rather than being returned, so Next sees it on
      // the next turn.
      input = MessageReader::Input::kEnded;
    } else if (got->size == 0) {
      if (!wait) return false;
      // With `wait`, the pause is passed to the reader and the loop goes round again.
      input = MessageReader::Input::kPaused;
    } else {
      reader_.Fed(got->size);
      input = MessageReader::Input::kMayFollow;
    }
  }
}

std::optional<Dispatcher::Route> Session::ReadAndRoute(std::optional<int64_t> waitingFor, bool wait) {
  auto read = ReadMessage(wait);
  if (!read) {
    ReadFailed(read.error());
    return std::nullopt;
  }
  // false: nothing whole arrived, so there is no route.
  if (!*read) return std::nullopt;
  message_ = reader_.message();
  auto route = dispatcher_.Dispatch(message_, reader_.messageBytes(), waitingFor);
  // A broken message closes the session, and the route is still returned to the caller.
  if (route == Dispatcher::Route::kBroken) CloseSession();
  return route;
}

void Session::DrainArrived() {
  // Repeats until a read that does not wait yields nothing or the session closes.
  while (!closed_ && ReadAndRoute(std::nullopt, false)) {
  }
}

void Session::ReadFailed(const Error& error) {
  if (error.IsNotLdap()) {
    // What else has arrived already belongs to the same greeting or answer.
    if (std::span<char> room = reader_.Room(); !room.empty()) {
      // One more read that does not wait lets the description see more of the greeting. A failure
      // here is ignored.
      if (auto got = stream_->Read(room, false); got) reader_.Fed(got->size);
    }
    // foreign_ is set only when this read closes the session, matching CloseWith, which keeps only
    // the first error.
    if (!closed_) foreign_ = true;
    return CloseWith(
        Error::Network(Error::Kind::kNotLdap, address_ + " does not answer as an LDAP server: " +
                                                  DescribeForeignBytes(reader_.Pending(), tlsFromTheStart_, address_)));
  }
  if (error.IsTimedOut()) return CloseWith(WaitExpired(step_));
  // A reset before the server has sent a byte is how many TLS-only ports
  // (ldaps) take a plain LDAP request.
  if (error.IsConnectionReset() && !reader_.heardMessage() && !address_.empty() && !tlsFromTheStart_ &&
      reader_.Pending().empty()) {
    return CloseWith(error.Within("unable to read LDAP response packet: ",
                                  "; if the port speaks TLS from the first byte, use ldaps://" + address_));
  }
  CloseWith(error.Within("unable to read LDAP response packet: "));
}

void Session::CloseWith(Error error) {
  // The first error wins; later closes keep it.
  if (!closed_) closeError_ = std::move(error);
  CloseSession();
}

void Session::CloseSession() {
  closed_ = true;
  dispatcher_.Close();
  if (stream_) stream_->Close();
}

}  // namespace tessarow::ldapclient
