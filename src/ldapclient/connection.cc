#include "ldapclient/connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace ldapclient {

namespace {

constexpr size_t kCipherBlock = 64 * 1024;

struct SslCtxDeleter {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// The first error on OpenSSL's queue as text, then the queue cleared.
std::string OpensslError(std::string_view fallback) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  const char* reason = ERR_reason_error_string(code);
  if (reason != nullptr) return reason;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

// The TLS session: OpenSSL works on two memory buffers and this class moves
// the ciphertext between them and the socket.
struct Connection::Tls {
  std::unique_ptr<SSL_CTX, SslCtxDeleter> ctx;
  std::unique_ptr<SSL, SslDeleter> ssl;
  BIO* incoming = nullptr;  // ciphertext from the server (owned by ssl)
  BIO* outgoing = nullptr;  // ciphertext to the server (owned by ssl)
  bool socketClosed = false;
  std::unique_ptr<char[]> block = std::make_unique<char[]>(kCipherBlock);
};

Connection::Connection(UniqueFd socket) : socket_(std::move(socket)) {}

Connection::~Connection() = default;

bool Connection::tls() const { return tls_ != nullptr; }

void Connection::Close() {
  tls_.reset();
  socket_.Reset();
}

std::expected<size_t, std::string> Connection::ReceiveSocket(char* into, size_t capacity, bool wait,
                                                             bool* endOfStream) {
  *endOfStream = false;
  if (!socket_) return std::unexpected(std::string("connection closed"));
  for (;;) {
    ssize_t n = recv(socket_.get(), into, capacity, wait ? 0 : MSG_DONTWAIT);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) {
      *endOfStream = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (!wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return std::unexpected(std::string(std::strerror(errno)));
  }
}

std::expected<void, std::string> Connection::SendSocket(std::string_view bytes) {
  if (!socket_) return std::unexpected(std::string("connection closed"));
  while (!bytes.empty()) {
    ssize_t n = send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::expected<void, std::string> Connection::FlushTls() {
  char* data = nullptr;
  long size = BIO_get_mem_data(tls_->outgoing, &data);
  if (size <= 0) return {};
  auto sent = SendSocket(std::string_view(data, static_cast<size_t>(size)));
  (void)BIO_reset(tls_->outgoing);
  return sent;
}

std::expected<ReadResult, std::string> Connection::Read(std::span<char> into, bool wait) {
  if (tls_) return ReadTls(into, wait);
  bool endOfStream = false;
  auto n = ReceiveSocket(into.data(), into.size(), wait, &endOfStream);
  if (!n) return std::unexpected(n.error());
  return ReadResult{*n, endOfStream};
}

std::expected<ReadResult, std::string> Connection::ReadTls(std::span<char> into, bool wait) {
  ReadResult result;
  while (result.size < into.size()) {
    ERR_clear_error();
    size_t room = std::min<size_t>(into.size() - result.size, INT_MAX);
    int n = SSL_read(tls_->ssl.get(), into.data() + result.size, static_cast<int>(room));
    if (n > 0) {
      result.size += static_cast<size_t>(n);
      continue;
    }
    int error = SSL_get_error(tls_->ssl.get(), n);
    // Reading can make TLS answer (a key update); send that first.
    if (auto flushed = FlushTls(); !flushed) return std::unexpected(flushed.error());
    if (error == SSL_ERROR_WANT_READ && !tls_->socketClosed) {
      if (result.size > 0) break;
      bool endOfStream = false;
      auto got = ReceiveSocket(tls_->block.get(), kCipherBlock, wait, &endOfStream);
      if (!got) return std::unexpected(got.error());
      if (endOfStream) {
        tls_->socketClosed = true;
        BIO_set_mem_eof_return(tls_->incoming, 0);
        continue;
      }
      if (*got == 0) break;  // nothing yet, and not asked to wait
      BIO_write(tls_->incoming, tls_->block.get(), static_cast<int>(*got));
      continue;
    }
    ERR_clear_error();
    if (result.size > 0) break;
    // A close_notify, or the socket closing without one: either way the
    // stream has ended.
    if (error == SSL_ERROR_ZERO_RETURN || tls_->socketClosed) {
      result.endOfStream = true;
      break;
    }
    return std::unexpected(OpensslError("TLS read failed"));
  }
  return result;
}

std::expected<void, std::string> Connection::Write(std::string_view bytes) {
  if (!tls_) return SendSocket(bytes);
  while (!bytes.empty()) {
    ERR_clear_error();
    int chunk = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    int n = SSL_write(tls_->ssl.get(), bytes.data(), chunk);
    if (n <= 0) return std::unexpected(OpensslError("TLS write failed"));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return FlushTls();
}

std::expected<void, std::string> Connection::StartTls(const std::string& host, std::string_view received) {
  // An empty name would switch the name check off.
  if (host.empty()) return std::unexpected(std::string("no host name to verify the certificate against"));
  auto tls = std::make_unique<Tls>();
  ERR_clear_error();
  tls->ctx.reset(SSL_CTX_new(TLS_client_method()));
  if (!tls->ctx) return std::unexpected(OpensslError("cannot create TLS context"));
  // SSL_CERT_FILE and SSL_CERT_DIR are honoured here.
  SSL_CTX_set_default_verify_paths(tls->ctx.get());
  SSL_CTX_set_verify(tls->ctx.get(), SSL_VERIFY_PEER, nullptr);
  tls->ssl.reset(SSL_new(tls->ctx.get()));
  if (!tls->ssl) return std::unexpected(OpensslError("cannot create TLS session"));
  tls->incoming = BIO_new(BIO_s_mem());
  tls->outgoing = BIO_new(BIO_s_mem());
  if (tls->incoming == nullptr || tls->outgoing == nullptr) {
    BIO_free(tls->incoming);
    BIO_free(tls->outgoing);
    return std::unexpected(std::string("cannot create TLS buffers"));
  }
  SSL_set_bio(tls->ssl.get(), tls->incoming, tls->outgoing);
  SSL* ssl = tls->ssl.get();

  if (IsIpLiteral(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) != 1) {
      return std::unexpected(OpensslError("cannot set the address to verify"));
    }
  } else {
    if (SSL_set1_host(ssl, host.c_str()) != 1) return std::unexpected(OpensslError("cannot set the name to verify"));
    SSL_set_tlsext_host_name(ssl, host.c_str());
  }
  if (!received.empty()) BIO_write(tls->incoming, received.data(), static_cast<int>(received.size()));
  SSL_set_connect_state(ssl);
  tls_ = std::move(tls);

  for (;;) {
    ERR_clear_error();
    int rc = SSL_do_handshake(ssl);
    int error = rc == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl, rc);
    auto flushed = FlushTls();
    if (rc == 1) {
      if (!flushed) {
        tls_.reset();
        return std::unexpected(flushed.error());
      }
      return {};
    }
    if (error == SSL_ERROR_WANT_READ && !tls_->socketClosed && flushed) {
      bool endOfStream = false;
      auto got = ReceiveSocket(tls_->block.get(), kCipherBlock, true, &endOfStream);
      if (got && !endOfStream) {
        BIO_write(tls_->incoming, tls_->block.get(), static_cast<int>(*got));
        continue;
      }
      if (got) {
        tls_->socketClosed = true;
        BIO_set_mem_eof_return(tls_->incoming, 0);
        continue;
      }
      flushed = std::unexpected(got.error());
    }

    std::string description;
    long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) {
      description = std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify);
    } else if (!flushed) {
      description = flushed.error();
    } else if (tls_->socketClosed) {
      description = "the server closed the connection";
    } else {
      description = OpensslError("handshake failed");
    }
    ERR_clear_error();
    tls_.reset();
    return std::unexpected(description);
  }
}

}  // namespace ldapclient
