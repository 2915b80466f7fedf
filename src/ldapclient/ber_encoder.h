// BER encoding of requests: one-octet identifiers, definite lengths in their
// shortest form, shortest two's-complement integers. Everything appends to a
// byte buffer held in a std::string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessarow::ldapclient::ber {

// Universal identifiers used by the requests.
inline constexpr uint8_t kBoolean = 0x01;
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kOctetString = 0x04;
inline constexpr uint8_t kEnumerated = 0x0A;
inline constexpr uint8_t kSequence = 0x30;

// Identifier bits, to build the application and context identifiers.
inline constexpr uint8_t kApplication = 0x40;
inline constexpr uint8_t kContext = 0x80;
inline constexpr uint8_t kConstructed = 0x20;

void AppendLength(std::string& out, size_t length);

void AppendInteger(std::string& out, uint8_t identifier, int64_t value);
void AppendBoolean(std::string& out, uint8_t identifier, bool value);
void AppendOctets(std::string& out, uint8_t identifier, std::string_view bytes);

// A constructed element whose length is known only after its contents are
// written: Begin writes the identifier and reserves one length octet, End
// writes the length (moving the contents when it needs more octets).
size_t BeginConstructed(std::string& out, uint8_t identifier);
void EndConstructed(std::string& out, size_t mark);

}  // namespace tessarow::ldapclient::ber
