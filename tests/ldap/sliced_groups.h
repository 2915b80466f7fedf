// Test helpers for the report tests against the scripted server: messages
// with message IDs of any size, the exact requests a report sends for a group
// whose members come in slices (member;range=LOW-HIGH), for a person whose
// groups come in slices (memberOf;range=LOW-HIGH) and for each member look-up, and a run of the real binary with the settings in its environment.
#pragma once

#ifndef LDAP_TEST_DRIVER
#define LDAP_TEST_DRIVER ""  // the ldap tests' driver program is not used here
#endif
#include "ldap/scripted_server.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ldap_testing {

// An INTEGER holding `n` (not negative) in the fewest octets.
inline std::string Integer(uint64_t n) {
  std::string octets;
  do {
    octets.insert(octets.begin(), static_cast<char>(n & 0xFF));
    n >>= 8;
  } while (n != 0);
  if (static_cast<uint8_t>(octets.front()) & 0x80) octets.insert(octets.begin(), '\0');
  return Tlv(0x02, octets);
}

// An LDAPMessage with any message ID (Message() takes only IDs below 128).
inline std::string MessageWithId(uint64_t id, const std::string& op, const std::string& controls = "") {
  return Tlv(0x30, Integer(id) + op + controls);
}

inline std::string Equality(const std::string& attribute, const std::string& value) {
  return Tlv(0xA3, Octets(attribute) + Octets(value));
}

// A first-page search request under DC=keldor,DC=example, as every report
// search is sent; `filter` is the BER of the filter.
inline std::string SearchRequest(uint64_t id, const std::string& filter, const std::vector<std::string>& attributes) {
  std::string head = test_bytes::Bytes("04 14 'DC=keldor,DC=example' 0A 01 02 0A 01 00 02 01 00 02 01 00 01 01 00");
  std::string list;
  for (const std::string& attribute : attributes) list += Octets(attribute);
  std::string control =
      test_bytes::Bytes("A0 24 30 22 04 16 '1.2.840.113556.1.4.319' 04 08 30 06 02 02 01 F4 04 00");
  return MessageWithId(id, Tlv(0x63, head + filter + Tlv(0x30, list)), control);
}

// The request for the next slice of a group's members: the group by its DN,
// asking for the one attribute `slice` (member;range=LOW-*).
inline std::string SliceRequest(uint64_t id, const std::string& groupDn, const std::string& slice) {
  return SearchRequest(id, Tlv(0xA0, Equality("objectClass", "group") + Equality("distinguishedName", groupDn)),
                       {slice});
}

// The request for the next slice of a person's groups: the user by its DN,
// asking for the one attribute `slice` (memberOf;range=LOW-*).
inline std::string MemberOfSliceRequest(uint64_t id, const std::string& userDn, const std::string& slice) {
  return SearchRequest(id, Tlv(0xA0, Equality("objectClass", "user") + Equality("distinguishedName", userDn)),
                       {slice});
}

// The look-up of one member: the user with that DN, asking for name and mail.
inline std::string LookupRequest(uint64_t id, const std::string& dn) {
  return SearchRequest(id, Tlv(0xA0, Equality("objectClass", "user") + Equality("distinguishedName", dn)),
                       {"name", "mail"});
}

// The DNs of `count` entries "CN=<name> 0000,OU=<unit>,DC=keldor,DC=example",
// numbered from 0.
inline std::vector<std::string> NumberedDns(const std::string& name, const std::string& unit, int count) {
  std::vector<std::string> dns;
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", i);
    dns.push_back("CN=" + name + " " + number + ",OU=" + unit + ",DC=keldor,DC=example");
  }
  return dns;
}

inline std::vector<std::string> PeopleDns(int count) { return NumberedDns("Person", "Users", count); }
inline std::vector<std::string> GroupDns(int count) { return NumberedDns("Group", "Groups", count); }

// values[from, to).
inline std::vector<std::string> Part(const std::vector<std::string>& values, size_t from, size_t to) {
  return std::vector<std::string>(values.begin() + static_cast<std::ptrdiff_t>(from),
                                  values.begin() + static_cast<std::ptrdiff_t>(to));
}

// The real binary against `server`, with the settings in the environment;
// `options` may say where its output goes.
inline ProcessResult RunTessarowAgainst(const ScriptedServer& server, const std::vector<std::string>& args,
                                        ProcessOptions options = {}) {
  TempDir cwd;
  options.cwd = cwd.path();
  // The caller's options may replace or unset the credentials.
  options.env.try_emplace("LDAPUSER", "jane@keldor.example");
  options.env.try_emplace("LDAPPASS", "s3cret");
  options.env["LDAPSERV"] = server.address();
  options.env["SSL_CERT_FILE"] = LocalCa().ca;
  options.env["SSL_CERT_DIR"] = LocalCa().emptyDir;
  options.timeoutSeconds = 120;
  return testing_support::RunTessarow(args, options);
}

}  // namespace ldap_testing
