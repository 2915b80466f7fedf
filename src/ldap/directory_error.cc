/*
 * Turns an ldapclient failure into this layer's DirectoryError: one switch picks the kind, while
 * the code and text are carried over unchanged. Refused goes through a client error, so its text
 * matches the client's own wording.
 */
#include "ldap/directory_error.h"

namespace tessarow::ldap {
namespace {

// The one place where a client failure gets its kind.
DirectoryError::Kind KindOf(const ldapclient::Error& error) {
  switch (error.kind()) {
    case ldapclient::Error::Kind::kTimedOut: return DirectoryError::Kind::kTimedOut;
    case ldapclient::Error::Kind::kFilter: return DirectoryError::Kind::kBadValue;
    case ldapclient::Error::Kind::kResult: return DirectoryError::Kind::kRefused;
    // Any client kind not listed here counts as a network failure.
    default: return DirectoryError::Kind::kNetwork;
  }
}

}  // namespace

DirectoryError DirectoryError::FromClient(const ldapclient::Error& error) {
  return DirectoryError(KindOf(error), error.code(), error.Text());
}

DirectoryError DirectoryError::Refused(int64_t code, std::string_view cause) {
  // Building a client error first gives the refusal the same wording as one the client reports
  // itself.
  return FromClient(ldapclient::Error::Directory(code, std::string(cause)));
}

DirectoryError DirectoryError::Network(std::string text) {
  // A network failure carries no result code.
  return DirectoryError(Kind::kNetwork, std::nullopt, std::move(text));
}

}  // namespace tessarow::ldap
