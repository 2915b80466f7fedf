#include "ldapclient/pem_certificates.h"

#include <array>
#include <cstdint>
#include <optional>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/name_fingerprint.h"

namespace tessarow::ldapclient {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

// The next line of `*text` without its line end and trailing blanks.
std::string_view TakeLine(std::string_view* text) {
  size_t end = text->find('\n');
  std::string_view line = text->substr(0, end);
  text->remove_prefix(end == std::string_view::npos ? text->size() : end + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// The label of a "-----BEGIN <label>-----" line.
std::optional<std::string_view> BeginLabel(std::string_view line) {
  if (!line.starts_with(kBegin) || !line.ends_with(kDashes) || line.size() < kBegin.size() + kDashes.size()) {
    return std::nullopt;
  }
  return line.substr(kBegin.size(), line.size() - kBegin.size() - kDashes.size());
}

// A base64 digit's value, or what else the character is.
constexpr int8_t kBlank = -2;    // line ends and blanks between the digits
constexpr int8_t kPadding = -3;  // "="
constexpr int8_t kInvalid = -1;
constexpr std::array<int8_t, 256> kBase64Values = [] {
  std::array<int8_t, 256> values{};
  values.fill(kInvalid);
  constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < digits.size(); ++i) values[static_cast<uint8_t>(digits[i])] = static_cast<int8_t>(i);
  for (char c : {' ', '\t', '\r', '\n'}) values[static_cast<uint8_t>(c)] = kBlank;
  values['='] = kPadding;
  return values;
}();

// The bytes of a block's base64 body (its lines, line ends included); false
// for anything but digits, blanks and final padding. One pass into a buffer
// of the largest size the body can give: this runs over the whole bundle on
// every connection.
bool DecodeBase64(std::string_view body, std::string* out) {
  out->resize(body.size() / 4 * 3 + 3);
  char* to = out->data();
  const char* from = body.data();
  const char* const end = from + body.size();
  uint32_t bits = 0;
  int count = 0;
  bool padded = false;
  auto value = [](char c) { return kBase64Values[static_cast<uint8_t>(c)]; };
  while (from != end) {
    // Four digits at once, the common case: 21 -> 9 instructions a digit
    // over the system bundle (callgrind).
    if (count == 0 && end - from >= 4) {
      int32_t a = value(from[0]), b = value(from[1]), c = value(from[2]), d = value(from[3]);
      if ((a | b | c | d) >= 0) {
        uint32_t group = static_cast<uint32_t>(a << 18 | b << 12 | c << 6 | d);
        *to++ = static_cast<char>(group >> 16);
        *to++ = static_cast<char>(group >> 8);
        *to++ = static_cast<char>(group);
        from += 4;
        continue;
      }
    }
    int8_t digit = value(*from++);
    if (digit >= 0 && !padded) {
      bits = (bits << 6) | static_cast<uint32_t>(digit);
      if (++count == 4) {
        *to++ = static_cast<char>(bits >> 16);
        *to++ = static_cast<char>(bits >> 8);
        *to++ = static_cast<char>(bits);
        count = 0;
      }
    } else if (digit == kPadding) {
      padded = true;
    } else if (digit != kBlank) {
      return false;
    }
  }
  // A final group of two or three digits holds one or two bytes.
  if (count == 1) return false;
  if (count == 2) *to++ = static_cast<char>(bits >> 4);
  if (count == 3) {
    *to++ = static_cast<char>(bits >> 10);
    *to++ = static_cast<char>(bits >> 2);
  }
  out->resize(static_cast<size_t>(to - out->data()));
  return true;
}

// Takes the element at the front of `*bytes` off it; its header goes to
// `*header`, its contents (of definite length, all present) to `*contents`.
bool TakeElement(std::string_view* bytes, ber::Header* header, std::string_view* contents) {
  auto read = ber::DecodeHeader(*bytes);
  if (!read || read->length < 0 || static_cast<uint64_t>(read->length) > bytes->size() - read->size) return false;
  *header = *read;
  *contents = bytes->substr(read->size, static_cast<size_t>(read->length));
  bytes->remove_prefix(read->size + static_cast<size_t>(read->length));
  return true;
}

bool IsSequence(const ber::Header& header) {
  return header.tagClass == ber::TagClass::kUniversal && header.constructed && header.tag == ber::kTagSequence;
}

// Where the subject Name lies in a certificate's DER (RFC 5280: the sixth
// field of the TBSCertificate, the fifth when the version is left out). Only
// the headers on the way are read: the rest of the certificate is decoded
// when it is looked up.
bool FindSubject(PemCertificate& certificate) {
  std::string_view rest = certificate.der;
  ber::Header header;
  std::string_view certificateFields;
  std::string_view fields;
  if (!TakeElement(&rest, &header, &certificateFields) || !IsSequence(header)) return false;
  if (!TakeElement(&certificateFields, &header, &fields) || !IsSequence(header)) return false;
  std::string_view field;
  if (!TakeElement(&fields, &header, &field)) return false;
  bool versioned = header.tagClass == ber::TagClass::kContext && header.tag == 0;
  for (int skip = versioned ? 4 : 3; skip > 0; --skip) {
    if (!TakeElement(&fields, &header, &field)) return false;
  }
  const char* start = fields.data();
  if (!TakeElement(&fields, &header, &field) || !IsSequence(header)) return false;
  certificate.subjectOffset = static_cast<size_t>(start - certificate.der.data());
  certificate.subjectSize = static_cast<size_t>(fields.data() - start);
  return true;
}

}  // namespace

std::expected<std::vector<PemCertificate>, Error> ReadPemCertificates(std::string_view file) {
  std::vector<PemCertificate> certificates;
  std::string_view rest = file;
  size_t blocks = 0;
  while (!rest.empty()) {
    // Only a line that begins with a dash can begin a block.
    if (rest.front() != '-') {
      size_t next = rest.find('\n');
      rest.remove_prefix(next == std::string_view::npos ? rest.size() : next + 1);
      continue;
    }
    std::optional<std::string_view> label = BeginLabel(TakeLine(&rest));
    if (!label) continue;
    ++blocks;
    auto refused = [&](std::string_view why) {
      return std::unexpected(
          Error::Plain(Error::Kind::kLocal, "PEM block " + std::to_string(blocks) + ": " + std::string(why)));
    };
    size_t endLine = rest.find(kEnd);
    if (endLine == std::string_view::npos || (endLine > 0 && rest[endLine - 1] != '\n')) return refused("no end line");
    std::string_view body = rest.substr(0, endLine);
    rest.remove_prefix(endLine);
    if (TakeLine(&rest) != std::string(kEnd) + std::string(*label) + std::string(kDashes)) {
      return refused("wrong end line");
    }
    // Header lines ("Name: value") may come first; an empty line ends them.
    if (body.substr(0, body.find('\n')).find(':') != std::string_view::npos) {
      std::string_view headers = body;
      while (!headers.empty() && !TakeLine(&headers).empty()) {
      }
      body = headers;
    }

    PemCertificate certificate;
    if (!DecodeBase64(body, &certificate.der)) return refused("not base64");
    if (*label != "CERTIFICATE" && *label != "X509 CERTIFICATE" && *label != "TRUSTED CERTIFICATE") continue;
    certificate.withTrustSettings = *label == "TRUSTED CERTIFICATE";
    if (!FindSubject(certificate)) return refused("not a certificate");
    std::optional<uint64_t> fingerprint = NameFingerprint(certificate.subject());
    if (!fingerprint) return refused("no subject name");
    certificate.subjectFingerprint = *fingerprint;
    certificates.push_back(std::move(certificate));
  }
  return certificates;
}

}  // namespace tessarow::ldapclient
