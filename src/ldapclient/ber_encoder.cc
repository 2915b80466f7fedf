#include "ldapclient/ber_encoder.h"

namespace tessarow::ldapclient::ber {

namespace {

// Octets needed for `length` in the long form.
int LengthOctets(size_t length) {
  int n = 0;
  for (; length != 0; length >>= 8) ++n;
  return n;
}

}  // namespace

namespace {

// Writes the length octets of `length` at `to`; returns how many.
size_t PutLength(char* to, size_t length) {
  if (length < 0x80) {
    to[0] = static_cast<char>(length);
    return 1;
  }
  int n = LengthOctets(length);
  to[0] = static_cast<char>(0x80 | n);
  for (int i = 0; i < n; ++i) to[1 + i] = static_cast<char>((length >> (8 * (n - 1 - i))) & 0xFF);
  return static_cast<size_t>(n) + 1;
}

}  // namespace

void AppendLength(std::string& out, size_t length) {
  char octets[1 + sizeof(size_t)];
  out.append(octets, PutLength(octets, length));
}

void AppendInteger(std::string& out, uint8_t identifier, int64_t value) {
  // Drop leading octets while the next one still carries the sign.
  int n = 8;
  while (n > 1) {
    int64_t top = value >> (8 * (n - 1));                // the octet to drop, sign-extended
    int64_t nextBit = (value >> (8 * (n - 1) - 1)) & 1;  // sign bit of the octet below it
    if ((top == 0 && nextBit == 0) || (top == -1 && nextBit == 1)) {
      --n;
    } else {
      break;
    }
  }
  char octets[2 + 8];
  octets[0] = static_cast<char>(identifier);
  octets[1] = static_cast<char>(n);
  for (int i = 0; i < n; ++i) octets[2 + i] = static_cast<char>((value >> (8 * (n - 1 - i))) & 0xFF);
  out.append(octets, static_cast<size_t>(n) + 2);
}

void AppendBoolean(std::string& out, uint8_t identifier, bool value) {
  const char octets[3] = {static_cast<char>(identifier), 1, static_cast<char>(value ? 1 : 0)};
  out.append(octets, 3);
}

void AppendOctets(std::string& out, uint8_t identifier, std::string_view bytes) {
  char header[2 + sizeof(size_t)];
  header[0] = static_cast<char>(identifier);
  size_t size = 1 + PutLength(header + 1, bytes.size());
  out.append(header, size);
  out.append(bytes);
}

size_t BeginConstructed(std::string& out, uint8_t identifier) {
  out.push_back(static_cast<char>(identifier));
  out.push_back(0);
  return out.size();
}

void EndConstructed(std::string& out, size_t mark) {
  size_t length = out.size() - mark;
  if (length < 0x80) {
    out[mark - 1] = static_cast<char>(length);
    return;
  }
  char octets[1 + sizeof(size_t)];
  size_t n = PutLength(octets, length);
  out[mark - 1] = octets[0];
  out.insert(mark, octets + 1, n - 1);
}

}  // namespace tessarow::ldapclient::ber
