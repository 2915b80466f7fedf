#include "ldapclient/ber_encoder.h"

namespace ldapclient::ber {

namespace {

// Octets needed for `length` in the long form.
int LengthOctets(size_t length) {
  int n = 0;
  for (; length != 0; length >>= 8) ++n;
  return n;
}

}  // namespace

void AppendLength(std::string& out, size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<char>(length));
    return;
  }
  int n = LengthOctets(length);
  out.push_back(static_cast<char>(0x80 | n));
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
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
  out.push_back(static_cast<char>(identifier));
  out.push_back(static_cast<char>(n));
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendBoolean(std::string& out, uint8_t identifier, bool value) {
  out.push_back(static_cast<char>(identifier));
  out.push_back(1);
  out.push_back(value ? 1 : 0);
}

void AppendOctets(std::string& out, uint8_t identifier, std::string_view bytes) {
  out.push_back(static_cast<char>(identifier));
  AppendLength(out, bytes.size());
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
  std::string octets;
  AppendLength(octets, length);
  out[mark - 1] = octets[0];
  out.insert(mark, octets, 1);
}

}  // namespace ldapclient::ber
