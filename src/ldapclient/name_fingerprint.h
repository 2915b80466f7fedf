// A cheap fingerprint of a certificate name (an X.501 Name in DER), equal for
// names that OpenSSL's name comparison finds equal, so that the names of a
// CA bundle need not all be decoded to find the few a lookup asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessarow::ldapclient {

// OpenSSL compares names by a canonical form: each string value turned into
// UTF-8, its white space trimmed and collapsed and its ASCII letters put in
// lower case; values of other types as they are encoded; RDNs in order, the
// values within one RDN as a set. The fingerprint keeps, of each value, its
// attribute type and the printable ASCII characters of its text in lower
// case, and adds the values up regardless of order: names with equal
// canonical forms always have equal fingerprints (the converse need not
// hold, so a match is then compared in full). Nothing for DER that is not a
// Name.
std::optional<uint64_t> NameFingerprint(std::string_view der);

}  // namespace tessarow::ldapclient
