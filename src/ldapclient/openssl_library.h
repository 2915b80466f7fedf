// OpenSSL, loaded from the system's shared library at the first TLS use. The
// binary links nothing of it: the help and completion paths, which run on
// every TAB press, never pay for mapping and relocating it.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <expected>

#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// The library functions the TLS stream calls, resolved by name. Each member
// has the type of the function it is named after, so a prototype that does
// not match the headers does not compile.
struct OpensslLibrary {
// Each X(name) entry is expanded by the macro passed in: below, into one member of this struct,
// and in the loader of openssl_library.cc, into a dlsym lookup by the same name that fails with
// "cannot find <name>" at the first symbol the library lacks. Adding a function therefore takes
// one line here, and both its member and its resolution follow. Every line but the last must end
// in a backslash. A name must be an exported function, not a macro, since both the member's type
// and the lookup need a real symbol. OPENSSL_init_crypto must stay listed, as the loader calls it
// once all are resolved.
#define TESSAROW_OPENSSL_FUNCTIONS(X)                                                                     \
  X(OPENSSL_init_crypto)                                                                                  \
  X(TLS_client_method)                                                                                    \
  X(SSL_CTX_new)                                                                                          \
  X(SSL_CTX_free)                                                                                         \
  X(SSL_CTX_get_cert_store)                                                                               \
  X(SSL_CTX_set_verify)                                                                                   \
  X(SSL_new)                                                                                              \
  X(SSL_free)                                                                                             \
  X(SSL_ctrl)                                                                                             \
  X(SSL_set_bio)                                                                                          \
  X(SSL_get0_param)                                                                                       \
  X(SSL_set1_host)                                                                                        \
  X(SSL_set_connect_state)                                                                                \
  X(SSL_do_handshake)                                                                                     \
  X(SSL_get_error)                                                                                        \
  X(SSL_get_verify_result)                                                                                \
  X(SSL_read)                                                                                             \
  X(SSL_pending)                                                                                          \
  X(SSL_write)                                                                                            \
  X(X509_VERIFY_PARAM_set1_ip_asc)                                                                        \
  X(X509_get_default_cert_file)                                                                           \
  X(X509_get_default_cert_file_env)                                                                       \
  X(X509_get_default_cert_dir_env)                                                                        \
  X(X509_STORE_add_lookup)                                                                                \
  X(X509_STORE_add_cert)                                                                                  \
  X(X509_LOOKUP_hash_dir)                                                                                 \
  X(X509_LOOKUP_store)                                                                                    \
  X(X509_LOOKUP_ctrl)                                                                                     \
  X(X509_LOOKUP_meth_new)                                                                                 \
  X(X509_LOOKUP_meth_set_get_by_subject)                                                                  \
  X(X509_LOOKUP_meth_set_free)                                                                            \
  X(X509_LOOKUP_set_method_data)                                                                          \
  X(X509_LOOKUP_get_method_data)                                                                          \
  X(X509_LOOKUP_get_store)                                                                                \
  X(X509_OBJECT_set1_X509)                                                                                \
  X(X509_free)                                                                                            \
  X(d2i_X509)                                                                                             \
  X(d2i_X509_AUX)                                                                                         \
  X(d2i_X509_NAME)                                                                                        \
  X(X509_NAME_free)                                                                                       \
  X(X509_NAME_cmp)                                                                                        \
  X(X509_NAME_get0_der)                                                                                   \
  X(X509_verify_cert_error_string)                                                                        \
  X(ERR_get_error)                                                                                        \
  X(ERR_clear_error)                                                                                      \
  X(ERR_reason_error_string)                                                                              \
  X(ERR_error_string_n)                                                                                   \
  X(BIO_get_new_index)                                                                                    \
  X(BIO_meth_new)                                                                                         \
  X(BIO_meth_set_write)                                                                                   \
  X(BIO_meth_set_read)                                                                                    \
  X(BIO_meth_set_ctrl)                                                                                    \
  X(BIO_new)                                                                                              \
  X(BIO_free)                                                                                             \
  X(BIO_set_data)                                                                                         \
  X(BIO_get_data)                                                                                         \
  X(BIO_set_init)                                                                                         \
  X(BIO_set_flags)                                                                                        \
  X(BIO_clear_flags)

// The member takes the type of a pointer to the function the OpenSSL headers declare. The :: is
// needed because, inside this struct, the bare name would refer to the member being declared. A
// prototype that differs from the headers is caught when compiling. The loader casts dlsym's
// untyped address to this type with reinterpret_cast, so calls through it rely on the loaded
// soname having the ABI of the headers compiled against. Members start as nullptr, so a table that
// was never resolved holds no stale addresses.
#define TESSAROW_OPENSSL_MEMBER(name) decltype(&::name) name = nullptr;
  // Expands to one member per listed name, in list order. The helper macro is undefined straight
  // after, while TESSAROW_OPENSSL_FUNCTIONS stays defined, since the loader in openssl_library.cc
  // expands the same list again after including this header. Callers get the table only as a const
  // pointer from LoadOpenssl, after every member was resolved and OpenSSL initialised. A failed
  // load is kept in a function-local static, so it is not retried and every later call returns the
  // same error.
  TESSAROW_OPENSSL_FUNCTIONS(TESSAROW_OPENSSL_MEMBER)
#undef TESSAROW_OPENSSL_MEMBER
};

// Loads the library once per process and resolves every function; later calls
// return the same table. The error is a plain description of what failed.
std::expected<const OpensslLibrary*, Error> LoadOpenssl();

}  // namespace tessarow::ldapclient
