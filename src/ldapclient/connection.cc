#include "ldapclient/connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "ldapclient/address.h"
#include "ldapclient/openssl_library.h"
#include "ldapclient/trust_store.h"

namespace tessarow::ldapclient {

namespace {

// The socket is read in blocks of this size, so one system call takes in
// many records of a large search result.
constexpr size_t kSocketBlock = 64 * 1024;
// Enough of the server's first bytes to tell plain LDAP from TLS.
constexpr size_t kFirstBytes = 8;

// How the socket may be read when TLS asks for more bytes.
enum class SocketRead {
  kBlock,     // wait for at least one byte
  kPoll,      // take what has arrived, without waiting
  kBuffered,  // do not touch the socket: only what TLS already holds
};

// What the socket BIO works on. TLS asks for a record's header and then its
// body; both are served from one block read from the socket, so a block of
// many records costs one system call. (TLS's own read-ahead would do the
// same, but moves the rest of its buffer to the front after every record.)
struct SocketBio {
  int fd = -1;
  SocketRead mode = SocketRead::kBlock;
  std::vector<char> block;  // bytes from the socket that TLS has not taken yet
  size_t begin = 0;
  size_t end = 0;
  bool endOfStream = false;
  std::string failure;    // the socket error that failed the last call
  bool timedOut = false;  // the last call waited out `waitLimit`
  WaitTicker* ticker = nullptr;
  std::chrono::milliseconds waitLimit{0};
  std::string firstBytes;  // the first few bytes the server sent, to tell what it speaks
};

// Set once, when the BIO method is made; the callbacks need the library.
const OpensslLibrary* library = nullptr;

// Returns once `fd` has something to read (bytes, its end, or an error for
// recv to report), ticking `ticker` (if any) after every slice it asks for
// that passes in silence; false when `limit` (zero: none) passes first.
bool AwaitReadable(int fd, WaitTicker* ticker, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    auto every = ticker != nullptr ? ticker->TickEvery() : std::chrono::milliseconds(0);
    if (every.count() <= 0 && limit.count() <= 0) return true;
    auto slice = every;
    if (limit.count() > 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      if (slice.count() <= 0 || left < slice) slice = left;
    }
    pollfd waiting{fd, POLLIN, 0};
    int ready = poll(&waiting, 1, static_cast<int>(slice.count()));
    if (ready != 0 && !(ready < 0 && errno == EINTR)) return true;
    if (ready == 0 && every.count() > 0 && slice == every) ticker->Tick();
  }
}

std::expected<size_t, Error> Receive(int fd, char* into, size_t capacity, bool wait, bool* endOfStream,
                                     WaitTicker* ticker, std::chrono::milliseconds limit) {
  *endOfStream = false;
  if (wait && !AwaitReadable(fd, ticker, limit)) return std::unexpected(Error::TimedOut());
  for (;;) {
    ssize_t n = recv(fd, into, capacity, wait ? 0 : MSG_DONTWAIT);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) {
      *endOfStream = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (!wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return std::unexpected(Error::Plain(std::strerror(errno)));
  }
}

std::expected<void, Error> Send(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::Plain(std::strerror(errno)));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

int BioRead(BIO* bio, char* into, int size) {
  auto* socket = static_cast<SocketBio*>(library->BIO_get_data(bio));
  library->BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  if (size <= 0) return 0;
  if (socket->begin == socket->end && socket->mode != SocketRead::kBuffered) {
    auto got = Receive(socket->fd, socket->block.data(), socket->block.size(), socket->mode == SocketRead::kBlock,
                       &socket->endOfStream, socket->ticker, socket->waitLimit);
    if (!got) {
      socket->failure = got.error().cause;
      socket->timedOut = got.error().timedOut;
      return -1;
    }
    if (socket->firstBytes.size() < kFirstBytes) {
      socket->firstBytes.append(socket->block.data(), std::min(*got, kFirstBytes - socket->firstBytes.size()));
    }
    if (socket->endOfStream) return 0;
    socket->begin = 0;
    socket->end = *got;
  }
  if (socket->begin == socket->end) {
    library->BIO_set_flags(bio, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
    return -1;
  }
  size_t n = std::min(socket->end - socket->begin, static_cast<size_t>(size));
  std::memcpy(into, socket->block.data() + socket->begin, n);
  socket->begin += n;
  return static_cast<int>(n);
}

int BioWrite(BIO* bio, const char* bytes, int size) {
  auto* socket = static_cast<SocketBio*>(library->BIO_get_data(bio));
  library->BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  if (size <= 0) return 0;
  if (auto sent = Send(socket->fd, std::string_view(bytes, static_cast<size_t>(size))); !sent) {
    socket->failure = sent.error().cause;
    return -1;
  }
  return size;
}

long BioControl(BIO*, int command, long, void*) {
  // Writes go straight to the socket, so there is never anything to flush.
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// The BIO method over SocketBio, made once per process.
std::expected<BIO_METHOD*, Error> SocketMethod(const OpensslLibrary& openssl) {
  static BIO_METHOD* method = [&]() -> BIO_METHOD* {
    library = &openssl;
    int type = openssl.BIO_get_new_index();
    BIO_METHOD* made = type == -1 ? nullptr : openssl.BIO_meth_new(type | BIO_TYPE_SOURCE_SINK, "socket stream");
    if (made == nullptr) return nullptr;
    openssl.BIO_meth_set_read(made, BioRead);
    openssl.BIO_meth_set_write(made, BioWrite);
    openssl.BIO_meth_set_ctrl(made, BioControl);
    return made;
  }();
  if (method == nullptr) return std::unexpected(Error::Plain("cannot create the socket BIO"));
  return method;
}

// The first error on OpenSSL's queue as text, then the queue cleared.
std::string OpensslError(const OpensslLibrary& openssl, std::string_view fallback) {
  unsigned long code = openssl.ERR_get_error();
  openssl.ERR_clear_error();
  if (code == 0) return std::string(fallback);
  const char* reason = openssl.ERR_reason_error_string(code);
  if (reason != nullptr) return reason;
  char text[256];
  openssl.ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

// The TLS session over the socket. OpenSSL's error queue is left empty after
// every call, so no call needs to clear it first.
struct Connection::Tls {
  explicit Tls(const OpensslLibrary& library) : openssl(library) {}
  ~Tls() {
    if (ssl != nullptr) openssl.SSL_free(ssl);  // frees the BIO too
    if (ctx != nullptr) openssl.SSL_CTX_free(ctx);
  }
  Tls(const Tls&) = delete;
  Tls& operator=(const Tls&) = delete;

  const OpensslLibrary& openssl;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  SocketBio socket;
  bool ended = false;                 // the stream has ended
  std::optional<std::string> failed;  // a read failure met after data was handed out
};

Connection::Connection(base::UniqueFd socket, WaitTicker* ticker, std::chrono::milliseconds waitLimit)
    : socket_(std::move(socket)), ticker_(ticker), waitLimit_(waitLimit) {}

Connection::~Connection() = default;

void Connection::Close() {
  tls_.reset();
  socket_.Reset();
}

std::expected<Connection::ReadResult, Error> Connection::Read(std::span<char> into, bool wait) {
  if (!socket_) return std::unexpected(Error::Plain("connection closed"));
  if (tls_) return ReadTls(into, wait);
  ReadResult result;
  auto n = Receive(socket_.get(), into.data(), into.size(), wait, &result.endOfStream, ticker_, waitLimit_);
  if (!n) return std::unexpected(n.error());
  result.size = *n;
  return result;
}

std::expected<Connection::ReadResult, Error> Connection::ReadTls(std::span<char> into, bool wait) {
  Tls& tls = *tls_;
  const OpensslLibrary& openssl = tls.openssl;
  ReadResult result;
  if (tls.failed) return std::unexpected(Error::Plain(*tls.failed));
  if (tls.ended) {
    result.endOfStream = true;
    return result;
  }
  if (!wait && tls.socket.begin == tls.socket.end && openssl.SSL_pending(tls.ssl) == 0) {
    // A look for what has arrived, made before every request: when the
    // socket holds nothing, TLS need not be asked at all.
    auto got = Receive(tls.socket.fd, tls.socket.block.data(), tls.socket.block.size(), false, &tls.socket.endOfStream,
                       nullptr, std::chrono::milliseconds(0));
    if (!got) {
      tls.failed = got.error().cause;
      return std::unexpected(std::move(got.error()));
    }
    if (*got == 0 && !tls.socket.endOfStream) return result;
    tls.socket.begin = 0;
    tls.socket.end = *got;
  }
  // Wait (or look) for the first record only; after it, hand out just what
  // has been read ahead already.
  tls.socket.mode = wait ? SocketRead::kBlock : SocketRead::kPoll;
  while (result.size < into.size()) {
    int room = static_cast<int>(std::min<size_t>(into.size() - result.size, INT_MAX));
    int n = openssl.SSL_read(tls.ssl, into.data() + result.size, room);
    if (n > 0) {
      result.size += static_cast<size_t>(n);
      tls.socket.mode = SocketRead::kBuffered;
      continue;
    }
    int error = openssl.SSL_get_error(tls.ssl, n);
    if (error == SSL_ERROR_WANT_READ) break;
    // A close_notify, or the socket closing without one: either way the
    // stream has ended.
    if (error == SSL_ERROR_ZERO_RETURN || tls.socket.endOfStream) {
      openssl.ERR_clear_error();
      tls.ended = true;
      if (result.size == 0) result.endOfStream = true;
    } else if (tls.socket.timedOut) {
      // Only the wait for the first record can run out, before any data.
      openssl.ERR_clear_error();
      tls.failed = "timed out";
      return std::unexpected(Error::TimedOut());
    } else {
      tls.failed = !tls.socket.failure.empty() ? tls.socket.failure : OpensslError(openssl, "TLS read failed");
      openssl.ERR_clear_error();
      if (result.size == 0) return std::unexpected(Error::Plain(*tls.failed));
    }
    break;
  }
  return result;
}

std::expected<void, Error> Connection::Write(std::string_view bytes) {
  if (!socket_) return std::unexpected(Error::Plain("connection closed"));
  if (!tls_) return Send(socket_.get(), bytes);
  Tls& tls = *tls_;
  tls.socket.failure.clear();
  while (!bytes.empty()) {
    int chunk = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    int n = tls.openssl.SSL_write(tls.ssl, bytes.data(), chunk);
    if (n <= 0) {
      std::string description =
          !tls.socket.failure.empty() ? tls.socket.failure : OpensslError(tls.openssl, "TLS write failed");
      tls.openssl.ERR_clear_error();
      return std::unexpected(Error::Plain(std::move(description)));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::expected<void, Error> Connection::StartTls(const std::string& host, std::string_view received) {
  // An empty name would switch the name check off.
  if (host.empty()) return std::unexpected(Error::Plain("no host name to verify the certificate against"));
  auto loaded = LoadOpenssl();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  const OpensslLibrary& openssl = **loaded;
  auto method = SocketMethod(openssl);
  if (!method) return std::unexpected(std::move(method.error()));

  auto tls = std::make_unique<Tls>(openssl);
  tls->ctx = openssl.SSL_CTX_new(openssl.TLS_client_method());
  if (tls->ctx == nullptr) return std::unexpected(Error::Plain(OpensslError(openssl, "cannot create TLS context")));
  // SSL_CERT_FILE and SSL_CERT_DIR are honoured here; what is wrong with
  // them is told only if the chain then fails to verify.
  auto trusted = UseDefaultTrustStore(openssl, tls->ctx);
  if (!trusted) return std::unexpected(trusted.error());
  const std::vector<std::string> trustProblems = std::move(*trusted);
  openssl.SSL_CTX_set_verify(tls->ctx, SSL_VERIFY_PEER, nullptr);
  tls->ssl = openssl.SSL_new(tls->ctx);
  if (tls->ssl == nullptr) return std::unexpected(Error::Plain(OpensslError(openssl, "cannot create TLS session")));
  SSL* ssl = tls->ssl;

  BIO* bio = openssl.BIO_new(*method);
  if (bio == nullptr) return std::unexpected(Error::Plain(OpensslError(openssl, "cannot create the socket BIO")));
  tls->socket.fd = socket_.get();
  tls->socket.ticker = ticker_;
  tls->socket.waitLimit = waitLimit_;
  tls->socket.firstBytes.assign(received.substr(0, kFirstBytes));
  tls->socket.block.assign(received.begin(), received.end());
  tls->socket.end = received.size();
  tls->socket.block.resize(std::max(received.size(), kSocketBlock));
  openssl.BIO_set_data(bio, &tls->socket);
  openssl.BIO_set_init(bio, 1);
  openssl.SSL_set_bio(ssl, bio, bio);

  if (IsIpLiteral(host)) {
    if (openssl.X509_VERIFY_PARAM_set1_ip_asc(openssl.SSL_get0_param(ssl), host.c_str()) != 1) {
      return std::unexpected(Error::Plain(OpensslError(openssl, "cannot set the address to verify")));
    }
  } else {
    if (openssl.SSL_set1_host(ssl, host.c_str()) != 1) {
      return std::unexpected(Error::Plain(OpensslError(openssl, "cannot set the name to verify")));
    }
    // SSL_set_tlsext_host_name, which is a macro over SSL_ctrl.
    openssl.SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
  }
  openssl.SSL_set_connect_state(ssl);
  // Loading the trust store can leave notes on the queue (a missing
  // directory, say); the reads below rely on an empty queue.
  openssl.ERR_clear_error();

  tls->socket.mode = SocketRead::kBlock;
  if (openssl.SSL_do_handshake(ssl) == 1) {
    openssl.ERR_clear_error();
    tls_ = std::move(tls);
    return {};
  }
  std::string description;
  long verify = openssl.SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) {
    description = std::string("certificate verify failed: ") + openssl.X509_verify_cert_error_string(verify);
    // A chain that found no trusted root: the trust files the user named may be why.
    bool noTrustedRoot = verify == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
                         verify == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
                         verify == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
                         verify == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
                         verify == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
    if (noTrustedRoot) {
      for (const std::string& problem : trustProblems) description += "; " + problem;
    }
  } else if (tls->socket.timedOut) {
    openssl.ERR_clear_error();
    return std::unexpected(Error::TimedOut());
  } else if (!tls->socket.firstBytes.empty() && tls->socket.firstBytes.front() == '\x30') {
    // An LDAP message where a TLS record was due: the port speaks plain LDAP.
    description = kAnsweredInPlainLdap;
  } else if (!tls->socket.failure.empty()) {
    description = tls->socket.failure;
  } else if (tls->socket.endOfStream) {
    description = kClosedDuringHandshake;
  } else {
    description = OpensslError(openssl, "handshake failed");
  }
  openssl.ERR_clear_error();
  return std::unexpected(Error::Plain(std::move(description)));
}

}  // namespace tessarow::ldapclient
