#include "ldap/directory_error.h"

namespace tessarow::ldap {
namespace {

// The one place where a client failure gets its kind.
DirectoryError::Kind KindOf(const ldapclient::Error& error) {
  if (error.timedOut) return DirectoryError::Kind::kTimedOut;
  if (error.code == ldapclient::kFilterCompileError) return DirectoryError::Kind::kBadValue;
  // Codes from kNetworkError up are the client's own.
  if (error.code && *error.code < ldapclient::kNetworkError) return DirectoryError::Kind::kRefused;
  return DirectoryError::Kind::kNetwork;
}

}  // namespace

DirectoryError DirectoryError::FromClient(const ldapclient::Error& error) {
  return DirectoryError(KindOf(error), error.code, error.Text());
}

DirectoryError DirectoryError::Refused(int64_t code, std::string_view cause) {
  return FromClient(ldapclient::Error::Directory(code, std::string(cause)));
}

DirectoryError DirectoryError::Network(std::string text) {
  return DirectoryError(Kind::kNetwork, std::nullopt, std::move(text));
}

}  // namespace tessarow::ldap
