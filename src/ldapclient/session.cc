#include "ldapclient/session.h"

#include <cerrno>
#include <cstring>

#include "ldapclient/address.h"
#include "ldapclient/foreign_bytes.h"
#include "ldapclient/messages.h"
#include "ldapclient/server_address.h"
#include "ldapclient/socket_stream.h"
#include "ldapclient/tcp.h"

namespace tessarow::ldapclient {

Session::Session(std::unique_ptr<ByteStream> stream, std::string host, Reporter& reporter, TlsStacker stackTls)
    : stream_(std::move(stream)),
      host_(std::move(host)),
      stackTls_(std::move(stackTls)),
      reporter_(reporter),
      reader_(*stream_, reporter),
      dispatcher_(reporter) {}

std::expected<std::unique_ptr<Session>, Error> Session::Dial(std::string_view address, Reporter& reporter,
                                                             std::chrono::milliseconds limit,
                                                             std::chrono::seconds waitLimit) {
  auto parsed = ParseServerAddress(address);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  reporter.BeforeBlocking();
  auto socket = DialTcp(parsed->hostPort, limit, &reporter);
  if (!socket) return std::unexpected(std::move(socket.error()));
  std::string shown = ShowHostPort(parsed->hostPort);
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
  if (!tlsFromTheStart_) return StartTls();
  step_ = "TLS handshake";
  auto secured = SecureStream({});
  if (!secured) {
    if (secured.error().timedOut) return std::unexpected(WaitExpired(step_));
    std::string cause = "TLS handshake failed (" + secured.error().cause + ")";
    // ldaps to a port that speaks LDAP in the clear (StartTLS): some such
    // servers answer the TLS greeting in LDAP, others just close.
    if (secured.error().cause == kAnsweredInPlainLdap) {
      cause += "; for StartTLS use ldap://" + address_;
    } else if (secured.error().cause == kClosedDuringHandshake) {
      cause += "; if the port takes StartTLS, use ldap://" + address_;
    }
    return std::unexpected(Error::Network(std::move(cause)));
  }
  return {};
}

Error Session::WaitExpired(std::string_view step) const {
  long seconds = static_cast<long>(waitLimit_.count());
  std::string text = "no answer from " + address_ + " to " + (step == "StartTLS" ? "" : "the ") + std::string(step) +
                     " within " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  return Error::Network(std::move(text));
}

std::expected<void, Error> Session::Exchange(int64_t id, std::string_view operation) {
  if (auto sent = Send(id, request_); !sent) return sent;
  auto response = Receive(id);
  if (!response) return std::unexpected(std::move(response.error()));
  Finish(id);
  auto result = ExtractResult(*response);
  auto cause = [&](std::string_view text) {
    if (operation.empty()) return std::string(text);
    return "ldap: cannot " + std::string(operation) + " (" + std::string(text) + ")";
  };
  if (!result) return std::unexpected(Error::Network(cause("Invalid packet format")));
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
    if (secured.error().timedOut) return std::unexpected(WaitExpired(step_));
    return std::unexpected(Error::Network("TLS handshake failed (" + secured.error().cause + ")"));
  }
  return {};
}

std::expected<void, Error> Session::SecureStream(std::string_view received) {
  reporter_.BeforeBlocking();
  auto secured = stackTls_(std::move(stream_), host_, received);
  if (!secured) {
    // The stream went down with the failed handshake.
    CloseSession();
    return std::unexpected(std::move(secured.error()));
  }
  stream_ = std::move(*secured);
  reader_.Restack(*stream_);
  message_ = {};
  return {};
}

std::expected<void, Error> Session::Bind(std::string_view name, std::string_view password) {
  step_ = "bind";
  int64_t id = TakeMessageId();
  request_.clear();
  AppendBindRequest(request_, id, name, password);
  if (auto done = Exchange(id, {}); !done) return done;
  step_ = "search";
  return {};
}

std::expected<void, Error> Session::Send(int64_t messageId, std::string_view message) {
  if (!closed_) DrainArrived();
  // A server that spoke first, and not in LDAP (an SSH greeting), is named
  // as such at the first request.
  if (closed_ && foreign_) return std::unexpected(*closeError_);
  if (closed_) return std::unexpected(Error::Network("ldap: connection closed"));
  reporter_.BeforeBlocking();
  if (auto written = stream_->Write(message); !written) {
    return std::unexpected(Error::Plain("unable to send request: " + written.error().cause));
  }
  dispatcher_.Sent(messageId);
  return {};
}

std::expected<ber::Element, Error> Session::Receive(int64_t messageId) {
  if (const ber::Element* kept = dispatcher_.TakeKept(messageId)) return *kept;
  for (;;) {
    if (closed_) {
      if (closeError_) return std::unexpected(*closeError_);
      return std::unexpected(Error::Network("ldap: response channel closed"));
    }
    if (ReadAndRoute(messageId, true) == Dispatcher::Route::kWaitedFor) return message_;
  }
}

void Session::Finish(int64_t messageId) { dispatcher_.Finish(messageId); }

std::optional<Dispatcher::Route> Session::ReadAndRoute(std::optional<int64_t> waitingFor, bool wait) {
  auto next = reader_.Next(wait);
  if (!next) {
    ReadFailed(std::move(next.error()));
    return std::nullopt;
  }
  if (!*next) return std::nullopt;
  message_ = reader_.message();
  auto route = dispatcher_.Dispatch(message_, reader_.messageBytes(), waitingFor);
  if (route == Dispatcher::Route::kBroken) CloseSession();
  return route;
}

void Session::DrainArrived() {
  while (!closed_ && ReadAndRoute(std::nullopt, false)) {
  }
}

void Session::ReadFailed(MessageReader::Failure failure) {
  const Error& error = failure.error;
  switch (failure.kind) {
    case MessageReader::Failure::kForeign:
      if (!closed_) foreign_ = true;
      return CloseWith(Error::Network(address_ + " does not answer as an LDAP server: " +
                                      DescribeForeignBytes(reader_.Pending(), tlsFromTheStart_, address_)));
    case MessageReader::Failure::kFraming: break;
    case MessageReader::Failure::kStream:
      if (error.timedOut) return CloseWith(WaitExpired(step_));
      // A reset before the server has sent a byte is how many TLS-only
      // ports (ldaps) take a plain LDAP request.
      if (!reader_.heardMessage() && !address_.empty() && !tlsFromTheStart_ && reader_.Pending().empty() &&
          error.cause == std::strerror(ECONNRESET)) {
        return CloseWith(Error::Plain("unable to read LDAP response packet: " + error.cause +
                                      "; if the port speaks TLS from the first byte, use ldaps://" + address_));
      }
      break;
  }
  CloseWith(Error::Plain("unable to read LDAP response packet: " + error.cause));
}

void Session::CloseWith(Error error) {
  if (!closed_) closeError_ = std::move(error);
  CloseSession();
}

void Session::CloseSession() {
  closed_ = true;
  dispatcher_.Close();
  if (stream_) stream_->Close();
}

}  // namespace tessarow::ldapclient
