// The certificates of a PEM file such as the system's CA bundle, found
// without decoding them: each block's DER bytes and where its subject name
// lies in them, so that a lookup by subject decodes only the certificates
// whose subject it asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ldapclient/error.h"

namespace tessarow::ldapclient {

// One certificate block of the file.
struct PemCertificate {
  std::string der;  // the block's contents, base64-decoded
  // A TRUSTED CERTIFICATE block: the certificate is followed by the trust
  // settings given to it (such as a purpose it is rejected for).
  bool withTrustSettings = false;
  size_t subjectOffset = 0;  // the subject Name, tag and length included, within `der`
  size_t subjectSize = 0;
  uint64_t subjectFingerprint = 0;  // NameFingerprint of the subject

  std::string_view subject() const { return std::string_view(der).substr(subjectOffset, subjectSize); }
};

// Every CERTIFICATE, X509 CERTIFICATE and TRUSTED CERTIFICATE block of
// `file`, in file order; blocks of other kinds (CRLs, keys) are passed over,
// and so is any text outside the blocks. A block that is not sound PEM, or
// whose contents do not begin with a certificate, makes the whole file
// unusable, as the library's own loading of a bundle refuses it whole.
std::expected<std::vector<PemCertificate>, Error> ReadPemCertificates(std::string_view file);

}  // namespace tessarow::ldapclient
