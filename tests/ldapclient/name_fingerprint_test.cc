#include "ldapclient/name_fingerprint.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace tessarow::ldapclient {
namespace {

// One attribute of a name: its type, the ASN.1 string type of its value,
// the value's octets as that type holds them, and whether it joins the
// previous attribute in one RDN.
struct Attribute {
  const char* type;
  int stringType;
  std::string octets;
  bool sameRdn = false;
};

// A name built with OpenSSL and its DER.
struct Name {
  X509_NAME* name = nullptr;
  std::string der;
  explicit Name(const std::vector<Attribute>& attributes) : name(X509_NAME_new()) {
    for (const Attribute& attribute : attributes) {
      ASN1_STRING* value = ASN1_STRING_type_new(attribute.stringType);
      ASN1_STRING_set(value, attribute.octets.data(), static_cast<int>(attribute.octets.size()));
      X509_NAME_ENTRY* entry = X509_NAME_ENTRY_create_by_txt(nullptr, attribute.type, attribute.stringType,
                                                            ASN1_STRING_get0_data(value), ASN1_STRING_length(value));
      X509_NAME_add_entry(name, entry, -1, attribute.sameRdn ? -1 : 0);
      X509_NAME_ENTRY_free(entry);
      ASN1_STRING_free(value);
    }
    unsigned char* bytes = nullptr;
    int size = i2d_X509_NAME(name, &bytes);
    der.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
    OPENSSL_free(bytes);
  }
  ~Name() { X509_NAME_free(name); }
};

std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string(1, '\0') + c;
  return out;
}

// Names that OpenSSL compares equal, written differently: the fingerprint
// must match whatever the string type, letter case, spacing or the order of
// the values within one RDN.
TEST(NameFingerprint, EqualForNamesTheLibraryFindsEqual) {
  struct Case {
    const char* name;
    std::vector<Attribute> a;
    std::vector<Attribute> b;
  };
  const Case cases[] = {
      {"letter case", {{"CN", V_ASN1_UTF8STRING, "tessarow test CA"}}, {{"CN", V_ASN1_UTF8STRING, "TESSAROW Test ca"}}},
      {"string types",
       {{"C", V_ASN1_PRINTABLESTRING, "XX"}, {"O", V_ASN1_PRINTABLESTRING, "Keldor Ltd"}},
       {{"C", V_ASN1_UTF8STRING, "xx"}, {"O", V_ASN1_BMPSTRING, Utf16("Keldor Ltd")}}},
      {"spacing", {{"CN", V_ASN1_UTF8STRING, "  root   CA 1 "}}, {{"CN", V_ASN1_IA5STRING, "root CA\t1"}}},
      {"Latin-1 and UTF-8", {{"O", V_ASN1_T61STRING, "Soci\xe9t\xe9"}}, {{"O", V_ASN1_UTF8STRING, "Soci\xc3\xa9t\xc3\xa9"}}},
      {"values of one RDN in another order",
       {{"O", V_ASN1_UTF8STRING, "one"}, {"OU", V_ASN1_UTF8STRING, "two", true}},
       {{"OU", V_ASN1_UTF8STRING, "two"}, {"O", V_ASN1_UTF8STRING, "one", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Name a(c.a), b(c.b);
    ASSERT_EQ(X509_NAME_cmp(a.name, b.name), 0) << "the library should find these equal";
    EXPECT_EQ(NameFingerprint(a.der), NameFingerprint(b.der));
    EXPECT_TRUE(NameFingerprint(a.der).has_value());
  }
}

// Names that differ in what the fingerprint keeps get different ones.
TEST(NameFingerprint, DiffersForOtherNames) {
  Name base({{"O", V_ASN1_UTF8STRING, "Keldor"}, {"CN", V_ASN1_UTF8STRING, "root 1"}});
  const std::vector<Attribute> others[] = {
      {{"O", V_ASN1_UTF8STRING, "Keldor"}, {"CN", V_ASN1_UTF8STRING, "root 2"}},
      {{"O", V_ASN1_UTF8STRING, "Keldor"}, {"OU", V_ASN1_UTF8STRING, "root 1"}},
      {{"O", V_ASN1_UTF8STRING, "Keldor"}},
      {{"CN", V_ASN1_UTF8STRING, "Keldor"}, {"O", V_ASN1_UTF8STRING, "root 1"}},
  };
  for (const auto& other : others) EXPECT_NE(NameFingerprint(Name(other).der), NameFingerprint(base.der));
  EXPECT_EQ(NameFingerprint("\x04\x00"), std::nullopt);
  EXPECT_EQ(NameFingerprint(std::string("\x30\x03\x02\x01\x01", 5)), std::nullopt);
}

}  // namespace
}  // namespace tessarow::ldapclient
