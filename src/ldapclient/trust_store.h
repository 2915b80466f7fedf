// The certificates the TLS handshake trusts: OpenSSL's default locations,
// the CA bundle file (SSL_CERT_FILE, or the library's default file) and the
// hashed directory (SSL_CERT_DIR, or the library's default directory), as
// SSL_CTX_set_default_verify_paths sets them up, with one difference: the
// bundle is not decoded whole when the context is made. Its blocks are found
// and their subjects located once; a certificate is decoded only when
// verification looks up its subject. With the system bundle (144
// certificates) plus the test CA, decoding it whole took 234.8 M
// instructions; read this way, 3.2 M, of which 1.5 M decode the one CA
// looked up (callgrind, a whole StartTLS and bind: 257 M -> 25.8 M).
#pragma once

#include <openssl/ssl.h>

#include <expected>
#include <string>
#include <vector>

#include "ldapclient/error.h"
#include "ldapclient/openssl_library.h"

namespace tessarow::ldapclient {

// Gives `ctx` the default trust store. A bundle or directory that is
// missing or unusable adds nothing, as with the library's own set-up; the
// result says what was wrong with those that SSL_CERT_FILE and SSL_CERT_DIR
// name ("SSL_CERT_FILE /x.pem: No such file or directory"), for the error
// of a chain that then fails to verify. The error is for a store that
// cannot be set up at all.
std::expected<std::vector<std::string>, Error> UseDefaultTrustStore(const OpensslLibrary& openssl, SSL_CTX* ctx);

}  // namespace tessarow::ldapclient
