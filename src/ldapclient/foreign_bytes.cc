/*
 * Turns a server's first bytes into the end of a sentence saying what it speaks instead of LDAP:
 * nothing, a TLS record before TLS was started (with an ldaps hint), its cleaned first line when
 * the first byte is printable ASCII, or up to eight bytes in hex.
 */
#include "ldapclient/foreign_bytes.h"

#include <algorithm>

#include "base/utf8.h"

namespace tessarow::ldapclient {

namespace {

// A TLS record begins with its content type (20 to 23: change cipher spec,
// alert, handshake, application data) and the major version 3.
bool IsTlsRecord(std::string_view bytes) {
  // Needs at least one byte, which DescribeForeignBytes ensures; a lone 0x16 already counts, since
  // the version byte may not have come yet.
  auto type = static_cast<unsigned char>(bytes[0]);
  return type >= 0x14 && type <= 0x17 && (bytes.size() < 2 || bytes[1] == '\x03');
}

bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string CleanFirstLine(std::string_view bytes, size_t limit) {
  bytes = bytes.substr(0, bytes.find('\n'));
  std::string line;
  while (!bytes.empty()) {
    base::Rune rune = base::DecodeRune(bytes);
    bool control = rune.value < 0x20 || (rune.value >= 0x7F && rune.value < 0xA0);
    if (rune.valid && !control) {
      // Stops rather than skips, so the cut falls at a character's end.
      if (line.size() + rune.width > limit) break;
      line.append(bytes.substr(0, rune.width));
    }
    bytes.remove_prefix(rune.width);
  }
  return line;
}

std::string DescribeForeignBytes(std::string_view bytes, bool insideTls, std::string_view address) {
  if (bytes.empty()) return "it sent nothing";
  if (!insideTls && IsTlsRecord(bytes)) {
    return "it speaks TLS from the first byte; use ldaps://" + std::string(address);
  }
  if (IsPrintableAscii(bytes[0])) return "it sent \"" + CleanFirstLine(bytes, kForeignLineBytes) + "\"";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "its first bytes are";
  for (char c : bytes.substr(0, std::min<size_t>(bytes.size(), 8))) {
    auto byte = static_cast<unsigned char>(c);
    text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace tessarow::ldapclient
