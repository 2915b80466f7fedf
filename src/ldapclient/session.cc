#include "ldapclient/session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ldapclient/address.h"
#include "ldapclient/connection.h"
#include "ldapclient/foreign_bytes.h"
#include "ldapclient/messages.h"
#include "ldapclient/server_address.h"
#include "ldapclient/tcp.h"

namespace tessarow::ldapclient {

namespace {

constexpr size_t kReadBlock = 64 * 1024;
// A buffer grown for one large message is given back once it is drained.
constexpr size_t kKeepBuffer = 1024 * 1024;

}  // namespace

Session::Session(std::unique_ptr<ByteStream> stream, std::string host, Reporter& reporter)
    : stream_(std::move(stream)), host_(std::move(host)), reporter_(reporter) {}

std::expected<std::unique_ptr<Session>, Error> Session::Dial(std::string_view address, Reporter& reporter,
                                                             std::chrono::milliseconds limit,
                                                             std::chrono::seconds waitLimit) {
  auto parsed = ParseServerAddress(address);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  reporter.BeforeBlocking();
  auto socket = DialTcp(parsed->hostPort, limit, &reporter);
  if (!socket) return std::unexpected(std::move(socket.error()));
  std::string shown = ShowHostPort(parsed->hostPort);
  auto session = std::make_unique<Session>(std::make_unique<Connection>(std::move(*socket), &reporter, waitLimit),
                                           std::move(parsed->hostPort.host), reporter);
  session->address_ = std::move(shown);
  session->tlsFromTheStart_ = parsed->security == Security::kTls;
  session->waitLimit_ = waitLimit;
  return session;
}

std::expected<void, Error> Session::Secure() {
  if (!tlsFromTheStart_) return StartTls();
  step_ = "TLS handshake";
  reporter_.BeforeBlocking();
  auto secured = stream_->StartTls(host_, {});
  if (!secured) {
    CloseSession();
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

std::expected<void, Error> Session::StartTls() {
  step_ = "StartTLS";
  int64_t id = TakeMessageId();
  request_.clear();
  AppendStartTlsRequest(request_, id);
  if (auto sent = Send(id, request_); !sent) return sent;
  auto response = Receive(id);
  if (!response) return std::unexpected(std::move(response.error()));
  Finish(id);
  auto result = ExtractResult(*response);
  if (!result) return std::unexpected(Error::Network("ldap: cannot StartTLS (Invalid packet format)"));
  if (result->code != 0) {
    return std::unexpected(
        Error::Directory(result->code, "ldap: cannot StartTLS (" + std::string(result->diagnostic) + ")"));
  }

  // Whatever followed the response on the wire belongs to TLS.
  std::string_view after(buffer_.data() + start_ + handedOut_, end_ - start_ - handedOut_);
  reporter_.BeforeBlocking();
  auto secured = stream_->StartTls(host_, after);
  start_ = end_ = handedOut_ = needed_ = 0;
  message_ = {};
  if (!secured) {
    CloseSession();
    if (secured.error().timedOut) return std::unexpected(WaitExpired(step_));
    return std::unexpected(Error::Network("TLS handshake failed (" + secured.error().cause + ")"));
  }
  return {};
}

std::expected<void, Error> Session::Bind(std::string_view name, std::string_view password) {
  step_ = "bind";
  int64_t id = TakeMessageId();
  request_.clear();
  AppendBindRequest(request_, id, name, password);
  if (auto sent = Send(id, request_); !sent) return sent;
  auto response = Receive(id);
  if (!response) return std::unexpected(std::move(response.error()));
  Finish(id);
  auto result = ExtractResult(*response);
  if (!result) return std::unexpected(Error::Network("Invalid packet format"));
  if (result->code != 0) return std::unexpected(Error::Directory(result->code, std::string(result->diagnostic)));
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
  inFlight_.push_back(messageId);
  return {};
}

std::expected<ber::Element, Error> Session::Receive(int64_t messageId) {
  if (TakeKept(messageId)) return message_;
  for (;;) {
    if (closed_) {
      if (closeError_) return std::unexpected(*closeError_);
      return std::unexpected(Error::Network("ldap: response channel closed"));
    }
    if (ReadMessage(true) != Next::kMessage) continue;
    bool matched = false;
    if (Dispatch(messageId, &matched) && matched) return message_;
  }
}

void Session::Finish(int64_t messageId) {
  std::erase(inFlight_, messageId);
  // What came for it after the response that finished it answers nothing,
  // as it would have had it come after that response was read.
  while (TakeKept(messageId)) reporter_.UnexpectedMessage(messageId, closed_, message_);
}

bool Session::InFlight(int64_t messageId) const {
  return std::find(inFlight_.begin(), inFlight_.end(), messageId) != inFlight_.end();
}

bool Session::TakeKept(int64_t messageId) {
  if (kept_.empty()) return false;
  auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.messageId == messageId; });
  if (kept == kept_.end()) return false;
  keptOut_ = std::move(kept->bytes);
  kept_.erase(kept);
  // It decoded once already, from these very bytes.
  (void)ber::DecodeElement(keptOut_, message_);
  return true;
}

std::expected<size_t, Error> Session::DecodeBuffered() {
  auto used = ber::DecodeElement(Buffered(), message_);
  if (used) {
    handedOut_ = *used;
    needed_ = 0;
    heardLdap_ = true;
  }
  return used;
}

Session::Next Session::ReadMessage(bool wait) {
  start_ += handedOut_;
  handedOut_ = 0;
  ShrinkIfDrained();
  bool idle = false;   // a look found nothing more on the stream for now
  bool tried = false;  // decoding failed on what is here: wait for more
  for (;;) {
    size_t have = end_ - start_;
    // Every LDAP message is a SEQUENCE: a server whose first byte is
    // anything else speaks another protocol, and is told as such.
    if (have > 0 && !heardLdap_ && !address_.empty() && buffer_.data()[start_] != '\x30') {
      NotLdap();
      return Next::kFailed;
    }
    if (have > 0 && (needed_ == 0 || have >= needed_ || (idle && !neededDeclared_))) {
      auto used = DecodeBuffered();
      if (used) return Next::kMessage;
      if (!used.error().truncated) {
        ReadFailed(used.error().cause);
        return Next::kFailed;
      }
      // Wait for as many bytes as the message declares before decoding it
      // again; a declared length is never used to allocate. A message of
      // indefinite length is tried again when its bytes have doubled, or
      // when the stream pauses, so a huge one is not decoded over and over.
      auto header = ber::DecodeHeader(Buffered());
      neededDeclared_ = header && header->length >= 0;
      needed_ = neededDeclared_ ? header->size + static_cast<uint64_t>(header->length)
                                : std::max(2 * have, have + kReadBlock);
      tried = true;
      idle = false;
    }

    if (!MakeRoom()) {
      ReadFailed("cannot hold the message in memory");
      return Next::kFailed;
    }
    // While an indefinite-length message arrives, look before waiting, so a
    // pause in the stream (the message may be whole) is noticed.
    bool look = wait && needed_ != 0 && !neededDeclared_ && !tried;
    if (wait && !look) reporter_.BeforeBlocking();
    auto got = stream_->Read(std::span<char>(buffer_.data() + end_, buffer_.size() - end_), wait && !look);
    if (!got) {
      ReadFailed(got.error());
      return Next::kFailed;
    }
    if (got->endOfStream) {
      // The first fault in stream order wins: a decode error inside what did
      // arrive, else the early end itself.
      if (end_ > start_) {
        auto used = DecodeBuffered();
        if (used) return Next::kMessage;
        ReadFailed(used.error().cause);
      } else {
        ReadFailed("unexpected EOF");
      }
      return Next::kFailed;
    }
    if (got->size == 0) {
      if (!look) return Next::kNothingYet;
      idle = true;
      continue;
    }
    end_ += got->size;
    tried = false;
  }
}

bool Session::MakeRoom() {
  if (buffer_.size() - end_ >= kReadBlock) return true;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (buffer_.size() - end_ >= kReadBlock) return true;
  // Doubling keeps a large message to a few resizes; the pages past what has
  // arrived are never touched.
  return buffer_.Resize(std::max(buffer_.size() * 2, end_ + kReadBlock));
}

void Session::ShrinkIfDrained() {
  size_t left = end_ - start_;
  if (left == 0) start_ = end_ = 0;
  if (buffer_.size() <= kKeepBuffer || left > kKeepBuffer / 2) return;
  // What is left (the start of the next message) moves to a fresh block; the
  // large one goes back to the system. On failure the large block stays.
  if (buffer_.Renew(std::max(kReadBlock, left + kReadBlock), start_, left)) {
    start_ = 0;
    end_ = left;
  }
}

void Session::ReadFailed(std::string_view description) {
  if (!closed_) closeError_ = Error::Plain("unable to read LDAP response packet: " + std::string(description));
  CloseSession();
}

void Session::ReadFailed(const Error& error) {
  // A reset before the server has sent a byte is how many TLS-only ports
  // (ldaps) take a plain LDAP request.
  if (!error.timedOut && !heardLdap_ && !address_.empty() && !tlsFromTheStart_ && end_ == start_ &&
      error.cause == std::strerror(ECONNRESET)) {
    return ReadFailed(error.cause + "; if the port speaks TLS from the first byte, use ldaps://" + address_);
  }
  if (!error.timedOut) return ReadFailed(error.cause);
  if (!closed_) closeError_ = WaitExpired(step_);
  CloseSession();
}

void Session::NotLdap() {
  // What else has arrived already belongs to the same greeting or answer.
  if (MakeRoom()) {
    auto got = stream_->Read(std::span<char>(buffer_.data() + end_, buffer_.size() - end_), false);
    if (got) end_ += got->size;
  }
  std::string description =
      address_ + " does not answer as an LDAP server: " + DescribeForeignBytes(Buffered(), tlsFromTheStart_, address_);
  if (!closed_) {
    closeError_ = Error::Network(std::move(description));
    foreign_ = true;
  }
  CloseSession();
}

bool Session::Dispatch(std::optional<int64_t> waitingFor, bool* matched) {
  *matched = false;
  std::optional<ber::Element> first = ber::Child(message_, 0);
  if (!first) return true;  // no elements: skipped
  std::optional<int64_t> id = ber::IntegerValue(*first);
  if (!id) {
    reporter_.Fault("ldap: received a message whose first element is not an integer message ID; closing");
    CloseSession();
    return false;
  }
  if (waitingFor && *id == *waitingFor) {
    *matched = true;
    return true;
  }
  if (InFlight(*id)) {
    kept_.push_back(Kept{*id, std::string(Buffered().substr(0, handedOut_))});
    return true;
  }
  reporter_.UnexpectedMessage(*id, closed_, message_);
  return true;
}

void Session::DrainArrived() {
  while (!closed_ && ReadMessage(false) == Next::kMessage) {
    bool matched = false;
    Dispatch(std::nullopt, &matched);
  }
}

void Session::CloseSession() {
  closed_ = true;
  inFlight_.clear();
  stream_->Close();
}

}  // namespace tessarow::ldapclient
