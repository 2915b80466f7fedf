// The TLS layer whole: the BIO over the stream below, reads and writes, and
// the handshake with its verification and its diagnoses. They share the
// BIO's state, so they stay in one file past the usual size.
#include "ldapclient/tls_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "ldapclient/address.h"
#include "ldapclient/openssl_library.h"
#include "ldapclient/trust_store.h"

namespace tessarow::ldapclient {

namespace {

// The stream below is read in blocks of this size, so one system call takes
// in many records of a large search result.
constexpr size_t kSocketBlock = 64 * 1024;
// Enough of the server's first bytes to tell plain LDAP from TLS.
constexpr size_t kFirstBytes = 8;

// How the socket may be read when TLS asks for more bytes.
enum class SocketRead {
  kBlock,     // wait for at least one byte
  kPoll,      // take what has arrived, without waiting
  kBuffered,  // do not touch the socket: only what TLS already holds
};

// What the BIO over the stream below works on. TLS asks for a record's
// header and then its body; both are served from one block read from below,
// so a block of many records costs one system call. (TLS's own read-ahead
// would do the same, but moves the rest of its buffer to the front after
// every record.) Measured on `accounts -a` against bench/run's directory:
// 939 recv calls, against 11,212 with each of TLS's reads passed straight
// to the stream below; callgrind 90.8 against 91.1 million instructions.
struct SocketBio {
  ByteStream* below = nullptr;
  SocketRead mode = SocketRead::kBlock;
  std::vector<char> block;  // bytes from the socket that TLS has not taken yet
  size_t begin = 0;
  size_t end = 0;
  bool endOfStream = false;
  std::optional<Error> failure;  // the error of the stream below that failed the last call
  std::string firstBytes;        // the first few bytes the server sent, to tell what it speaks
};

// Set once, when the BIO method is made; the callbacks need the library.
const OpensslLibrary* library = nullptr;

int BioRead(BIO* bio, char* into, int size) {
  auto* socket = static_cast<SocketBio*>(library->BIO_get_data(bio));
  library->BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  if (size <= 0) return 0;
  if (socket->begin == socket->end && socket->mode != SocketRead::kBuffered) {
    auto got = socket->below->Read(socket->block, socket->mode == SocketRead::kBlock);
    if (!got) {
      socket->failure = std::move(got.error());
      return -1;
    }
    socket->endOfStream = got->endOfStream;
    if (socket->firstBytes.size() < kFirstBytes) {
      socket->firstBytes.append(socket->block.data(), std::min(got->size, kFirstBytes - socket->firstBytes.size()));
    }
    if (socket->endOfStream) return 0;
    socket->begin = 0;
    socket->end = got->size;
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
  if (auto sent = socket->below->Write(std::string_view(bytes, static_cast<size_t>(size))); !sent) {
    socket->failure = std::move(sent.error());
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
    BIO_METHOD* made = type == -1 ? nullptr : openssl.BIO_meth_new(type | BIO_TYPE_SOURCE_SINK, "stream below");
    if (made == nullptr) return nullptr;
    openssl.BIO_meth_set_read(made, BioRead);
    openssl.BIO_meth_set_write(made, BioWrite);
    openssl.BIO_meth_set_ctrl(made, BioControl);
    return made;
  }();
  if (method == nullptr) return std::unexpected(Error::Plain(Error::Kind::kLocal, "cannot create the socket BIO"));
  return method;
}

// The first error on OpenSSL's queue as an error of `kind`, then the queue
// cleared.
Error OpensslError(const OpensslLibrary& openssl, Error::Kind kind, std::string_view fallback) {
  unsigned long code = openssl.ERR_get_error();
  openssl.ERR_clear_error();
  if (code == 0) return Error::Plain(kind, std::string(fallback));
  const char* reason = openssl.ERR_reason_error_string(code);
  if (reason != nullptr) return Error::Plain(kind, reason);
  char text[256];
  openssl.ERR_error_string_n(code, text, sizeof text);
  return Error::Plain(kind, text);
}

Error Closed() { return Error::Plain(Error::Kind::kClosed, "connection closed"); }

// The TLS session over the stream below. OpenSSL's error queue is left empty
// after every call, so no call needs to clear it first.
class TlsStream final : public ByteStream {
 public:
  TlsStream(const OpensslLibrary& library, std::unique_ptr<ByteStream> below)
      : openssl_(library), below_(std::move(below)) {
    socket_.below = below_.get();
  }
  ~TlsStream() override { Free(); }
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  std::expected<void, Error> Handshake(const std::string& host, std::string_view received);
  std::expected<ReadResult, Error> Read(std::span<char> into, bool wait) override;
  std::expected<void, Error> Write(std::string_view bytes) override;
  void Close() override {
    Free();
    below_->Close();
  }

 private:
  void Free() {
    if (ssl_ != nullptr) openssl_.SSL_free(ssl_);  // frees the BIO too
    if (ctx_ != nullptr) openssl_.SSL_CTX_free(ctx_);
    ssl_ = nullptr;
    ctx_ = nullptr;
  }

  const OpensslLibrary& openssl_;
  std::unique_ptr<ByteStream> below_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  SocketBio socket_;
  bool ended_ = false;           // the stream has ended
  std::optional<Error> failed_;  // a read failure met after data was handed out
};

std::expected<ByteStream::ReadResult, Error> TlsStream::Read(std::span<char> into, bool wait) {
  if (ssl_ == nullptr) return std::unexpected(Closed());
  ReadResult result;
  if (failed_) return std::unexpected(*failed_);
  if (ended_) {
    result.endOfStream = true;
    return result;
  }
  if (!wait && socket_.begin == socket_.end && openssl_.SSL_pending(ssl_) == 0) {
    // A look for what has arrived, made before every request: when nothing
    // is below, TLS need not be asked at all.
    auto got = below_->Read(socket_.block, false);
    if (!got) {
      failed_ = got.error();
      return std::unexpected(std::move(got.error()));
    }
    socket_.endOfStream = got->endOfStream;
    if (got->size == 0 && !got->endOfStream) return result;
    socket_.begin = 0;
    socket_.end = got->size;
  }
  // Wait (or look) for the first record only; after it, hand out just what
  // has been read ahead already.
  socket_.mode = wait ? SocketRead::kBlock : SocketRead::kPoll;
  while (result.size < into.size()) {
    int room = static_cast<int>(std::min<size_t>(into.size() - result.size, INT_MAX));
    int n = openssl_.SSL_read(ssl_, into.data() + result.size, room);
    if (n > 0) {
      result.size += static_cast<size_t>(n);
      socket_.mode = SocketRead::kBuffered;
      continue;
    }
    int error = openssl_.SSL_get_error(ssl_, n);
    if (error == SSL_ERROR_WANT_READ) break;
    // A close_notify, or the stream below ending without one: either way
    // the stream has ended.
    if (error == SSL_ERROR_ZERO_RETURN || socket_.endOfStream) {
      openssl_.ERR_clear_error();
      ended_ = true;
      if (result.size == 0) result.endOfStream = true;
    } else {
      // Only the wait for the first record can run out, before any data.
      failed_ = socket_.failure ? *socket_.failure : OpensslError(openssl_, Error::Kind::kTls, "TLS read failed");
      openssl_.ERR_clear_error();
      if (result.size == 0) return std::unexpected(*failed_);
    }
    break;
  }
  return result;
}

std::expected<void, Error> TlsStream::Write(std::string_view bytes) {
  if (ssl_ == nullptr) return std::unexpected(Closed());
  socket_.failure.reset();
  while (!bytes.empty()) {
    int chunk = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    int n = openssl_.SSL_write(ssl_, bytes.data(), chunk);
    if (n <= 0) {
      Error failure =
          socket_.failure ? *socket_.failure : OpensslError(openssl_, Error::Kind::kTls, "TLS write failed");
      openssl_.ERR_clear_error();
      return std::unexpected(std::move(failure));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::expected<void, Error> TlsStream::Handshake(const std::string& host, std::string_view received) {
  const OpensslLibrary& openssl = openssl_;
  auto method = SocketMethod(openssl);
  if (!method) return std::unexpected(std::move(method.error()));

  ctx_ = openssl.SSL_CTX_new(openssl.TLS_client_method());
  if (ctx_ == nullptr) return std::unexpected(OpensslError(openssl, Error::Kind::kLocal, "cannot create TLS context"));
  // SSL_CERT_FILE and SSL_CERT_DIR are honoured here; what is wrong with
  // them is told only if the chain then fails to verify.
  auto trusted = UseDefaultTrustStore(openssl, ctx_);
  if (!trusted) return std::unexpected(trusted.error());
  const std::vector<std::string> trustProblems = std::move(*trusted);
  openssl.SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  ssl_ = openssl.SSL_new(ctx_);
  if (ssl_ == nullptr) return std::unexpected(OpensslError(openssl, Error::Kind::kLocal, "cannot create TLS session"));
  SSL* ssl = ssl_;

  BIO* bio = openssl.BIO_new(*method);
  if (bio == nullptr)
    return std::unexpected(OpensslError(openssl, Error::Kind::kLocal, "cannot create the socket BIO"));
  socket_.firstBytes.assign(received.substr(0, kFirstBytes));
  socket_.block.assign(received.begin(), received.end());
  socket_.end = received.size();
  socket_.block.resize(std::max(received.size(), kSocketBlock));
  openssl.BIO_set_data(bio, &socket_);
  openssl.BIO_set_init(bio, 1);
  openssl.SSL_set_bio(ssl, bio, bio);

  if (IsIpLiteral(host)) {
    if (openssl.X509_VERIFY_PARAM_set1_ip_asc(openssl.SSL_get0_param(ssl), host.c_str()) != 1) {
      return std::unexpected(OpensslError(openssl, Error::Kind::kLocal, "cannot set the address to verify"));
    }
  } else {
    if (openssl.SSL_set1_host(ssl, host.c_str()) != 1) {
      return std::unexpected(OpensslError(openssl, Error::Kind::kLocal, "cannot set the name to verify"));
    }
    // SSL_set_tlsext_host_name, which is a macro over SSL_ctrl.
    openssl.SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
  }
  openssl.SSL_set_connect_state(ssl);
  // Loading the trust store can leave notes on the queue (a missing
  // directory, say); the reads below rely on an empty queue.
  openssl.ERR_clear_error();

  socket_.mode = SocketRead::kBlock;
  if (openssl.SSL_do_handshake(ssl) == 1) {
    openssl.ERR_clear_error();
    return {};
  }
  std::optional<Error> failure;
  long verify = openssl.SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) {
    std::string description =
        std::string("certificate verify failed: ") + openssl.X509_verify_cert_error_string(verify);
    // A chain that found no trusted root: the trust files the user named may be why.
    bool noTrustedRoot =
        verify == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || verify == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
        verify == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT || verify == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
        verify == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
    if (noTrustedRoot) {
      for (const std::string& problem : trustProblems) description += "; " + problem;
    }
    failure = Error::Plain(Error::Kind::kTls, std::move(description));
  } else if (socket_.failure && socket_.failure->IsTimedOut()) {
    failure = std::move(socket_.failure);
  } else if (!socket_.firstBytes.empty() && socket_.firstBytes.front() == '\x30') {
    // An LDAP message where a TLS record was due: the port speaks plain LDAP.
    failure = Error::Plain(Error::Kind::kPlainLdapOnTlsPort, "the server answered in plain LDAP, not TLS");
  } else if (socket_.failure) {
    failure = std::move(socket_.failure);
  } else if (socket_.endOfStream) {
    failure = Error::Plain(Error::Kind::kClosedDuringHandshake, "the server closed the connection");
  } else {
    failure = OpensslError(openssl, Error::Kind::kTls, "handshake failed");
  }
  openssl.ERR_clear_error();
  return std::unexpected(std::move(*failure));
}

}  // namespace

std::expected<std::unique_ptr<ByteStream>, Error> StackTls(std::unique_ptr<ByteStream> below, const std::string& host,
                                                           std::string_view received) {
  // An empty name would switch the name check off.
  if (host.empty()) {
    return std::unexpected(Error::Plain(Error::Kind::kLocal, "no host name to verify the certificate against"));
  }
  auto loaded = LoadOpenssl();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  auto tls = std::make_unique<TlsStream>(**loaded, std::move(below));
  if (auto done = tls->Handshake(host, received); !done) {
    tls->Close();
    return std::unexpected(std::move(done.error()));
  }
  return tls;
}

}  // namespace tessarow::ldapclient
