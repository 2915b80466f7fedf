/*
 * Builds minimal DER certificates and PEM text by hand and checks that ReadPemCertificates finds
 * each certificate block with its DER bytes, the DER of its subject and whether it carries trust
 * settings. Tlv nests definite-length elements, Certificate puts the subject where a real
 * certificate keeps it, and Base64 and Pem wrap the bytes in blocks. One test mixes labels, line
 * endings, headers and long lengths. Another shows that one broken block refuses the whole input.
 * A third compares every subject from the system CA bundle with OpenSSL's own decoding.
 */
#include "ldapclient/pem_certificates.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>


namespace tessarow::ldapclient {
namespace {

// Writes one DER element as identifier, length, contents. Lengths under 128 take a single byte;
// longer ones take 0x82 and two big-endian bytes, so 200 bytes of contents get 82 00 C8. Contents
// must stay under 65536 bytes.
std::string Tlv(uint8_t identifier, const std::string& contents) {
  std::string out(1, static_cast<char>(identifier));
  if (contents.size() < 0x80) return out + static_cast<char>(contents.size()) + contents;
  return out + "\x82" + static_cast<char>(contents.size() >> 8) + static_cast<char>(contents.size() & 0xFF) + contents;
}

// The skeleton of a certificate, as far as the subject's place is concerned:
// the fields before the subject are there, their contents are not checked.
std::string Subject(const std::string& commonName) {
  return Tlv(0x30, Tlv(0x31, Tlv(0x30, Tlv(0x06, "\x55\x04\x03") + Tlv(0x0C, commonName))));
}
std::string Certificate(const std::string& subject, bool versioned) {
  // The version field is optional, so a certificate with it and one without it hold the subject at
  // different positions, and the reader has to handle both.
  std::string fields = versioned ? Tlv(0xA0, Tlv(0x02, "\x02")) : "";
  // Empty sequences fill the fields around the issuer and the subject, so the reader must step
  // over them by their lengths alone.
  fields += Tlv(0x02, "\x01") + Tlv(0x30, "") + Subject("issuer") + Tlv(0x30, "") + subject + Tlv(0x30, "");
  // The outer sequence adds an empty algorithm and a bit string holding only its unused-bits byte,
  // which is enough to frame a signed certificate.
  return Tlv(0x30, Tlv(0x30, fields) + Tlv(0x30, "") + Tlv(0x03, "\x00"));
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
    // Digits past the input's end become '='. With one byte left, i + 2 exceeds the size and the
    // group ends in "=="; with two bytes left, only the fourth digit is '='.
    for (size_t d = 0; d < 4; ++d) out.push_back(i + d <= bytes.size() ? kDigits[(group >> (18 - 6 * d)) & 63] : '=');
  }
  return out;
}

// A PEM block with 64 digits a line.
std::string Pem(const std::string& label, const std::string& der, const std::string& eol = "\n") {
  std::string digits = Base64(der);
  std::string out = "-----BEGIN " + label + "-----" + eol;
  for (size_t i = 0; i < digits.size(); i += 64) out += digits.substr(i, 64) + eol;
  return out + "-----END " + label + "-----" + eol;
}

TEST(PemCertificates, FindsEveryCertificateBlockAndItsSubject) {
  const std::string v3 = Certificate(Subject("version three"), true);
  const std::string v1 = Certificate(Subject("version one"), false);
  // A trusted certificate is the certificate followed by an extra sequence of trust settings. Its
  // whole bytes are expected as der, while the subject still comes from the leading certificate.
  const std::string aux = v3 + Tlv(0x30, Tlv(0x30, Tlv(0x06, "\x2b\x06\x01\x05\x05\x07\x03\x01")));
  // Only the CERTIFICATE, X509 CERTIFICATE and TRUSTED CERTIFICATE blocks count. Free text is
  // ignored, and the CRL and private key blocks are passed over even though the key's contents are
  // not DER. The CRLF block and the block with headers before a blank line still decode, and the
  // 200-byte name forces long-form lengths.
  const std::string file = "Bundle of test authorities\n" + Pem("CERTIFICATE", v3) + "between blocks\n" +
                           Pem("X509 CRL", Tlv(0x30, "")) + Pem("X509 CERTIFICATE", v1, "\r\n") +
                           Pem("TRUSTED CERTIFICATE", aux) + Pem("PRIVATE KEY", "not DER at all") +
                           "-----BEGIN CERTIFICATE-----\nProc-Type: 4,NONE\nComment: x\n\n" + Base64(v1) +
                           "\n-----END CERTIFICATE-----\n" + Pem("CERTIFICATE", Certificate(Subject(std::string(200, 'z')), true));
  auto read = ReadPemCertificates(file);
  ASSERT_TRUE(read.has_value()) << read.error().cause();
  ASSERT_EQ(read->size(), 5u);
  const std::string subjects[] = {Subject("version three"), Subject("version one"), Subject("version three"),
                                  Subject("version one"), Subject(std::string(200, 'z'))};
  const std::string ders[] = {v3, v1, aux, v1, Certificate(Subject(std::string(200, 'z')), true)};
  for (size_t i = 0; i < read->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*read)[i].der, ders[i]);
    EXPECT_EQ((*read)[i].subject(), subjects[i]);
    // Only the third block, the TRUSTED CERTIFICATE one, carries trust settings.
    EXPECT_EQ((*read)[i].withTrustSettings, i == 2);
  }
  EXPECT_EQ(ReadPemCertificates("")->size(), 0u);
  // A BEGIN line without its closing dashes starts no block, so this text gives an empty list
  // rather than an error.
  EXPECT_EQ(ReadPemCertificates("no blocks here\n-----BEGIN CERTIFICATE\n")->size(), 0u);
}

// The library refuses a bundle whole when one of its blocks is broken; so
// does the lookup, rather than trust the rest of a damaged file.
TEST(PemCertificates, ABrokenBlockRefusesTheWholeFile) {
  const std::string good = Pem("CERTIFICATE", Certificate(Subject("good"), true));
  const std::string body = Base64(Certificate(Subject("bad"), true));
  // The cases are: a missing END, an END with another label, a character outside the Base64
  // alphabet, digits after padding, bad Base64 in a block that is not a certificate, DER that is
  // not a certificate, a truncated certificate, and one that ends before its subject.
  const std::string cases[] = {
      "-----BEGIN CERTIFICATE-----\n" + body + "\n",                                  // no end line
      "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END X509 CRL-----\n",          // another label
      "-----BEGIN CERTIFICATE-----\n" + body.substr(0, 20) + "*" + body.substr(20) + "\n-----END CERTIFICATE-----\n",
      "-----BEGIN CERTIFICATE-----\nAB==AB\n-----END CERTIFICATE-----\n",           // digits after padding
      "-----BEGIN X509 CRL-----\n%%%%\n-----END X509 CRL-----\n",                     // any kind of block
      Pem("CERTIFICATE", Tlv(0x02, "\x01")),                                         // not a certificate
      Pem("CERTIFICATE", Certificate(Subject("cut"), true).substr(0, 40)),           // cut short
      Pem("CERTIFICATE", Tlv(0x30, Tlv(0x30, Tlv(0x02, "\x01") + Tlv(0x30, "")))),  // no subject
  };
  for (const std::string& broken : cases) {
    // Good blocks on both sides show the whole read fails, not just the broken block.
    EXPECT_FALSE(ReadPemCertificates(good + broken + good).has_value()) << broken;
  }
}

// Every subject found in the system's bundle is the one the library decodes.
TEST(PemCertificates, SystemBundleSubjectsMatchTheLibrary) {
  std::ifstream in(X509_get_default_cert_file(), std::ios::binary);
  // A system without a bundle at OpenSSL's default path skips the test instead of failing it.
  if (!in) GTEST_SKIP() << "no CA bundle at " << X509_get_default_cert_file();
  std::stringstream text;
  text << in.rdbuf();
  auto read = ReadPemCertificates(text.str());
  ASSERT_TRUE(read.has_value()) << read.error().cause();
  size_t blocks = 0;
  // Counts the plain CERTIFICATE blocks, which the read must match exactly.
  for (size_t at = text.str().find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
       at = text.str().find("-----BEGIN CERTIFICATE-----", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(read->size(), blocks);
  for (const PemCertificate& certificate : *read) {
    auto* bytes = reinterpret_cast<const unsigned char*>(certificate.der.data());
    // d2i_X509 advances the local copy of the pointer, leaving certificate.der untouched.
    X509* decoded = d2i_X509(nullptr, &bytes, static_cast<long>(certificate.der.size()));
    ASSERT_NE(decoded, nullptr);
    unsigned char* subject = nullptr;
    // Given a null output pointer, i2d_X509_NAME allocates the buffer itself, which is why it is
    // released with OPENSSL_free.
    int size = i2d_X509_NAME(X509_get_subject_name(decoded), &subject);
    EXPECT_EQ(certificate.subject(), std::string(reinterpret_cast<char*>(subject), static_cast<size_t>(size)));
    OPENSSL_free(subject);
    X509_free(decoded);
  }
}

}  // namespace
}  // namespace tessarow::ldapclient
