// Connect end to end against the scripted server: the exact octets of
// StartTLS and bind, TLS verification before any password is sent, and the
// fatal texts of each failure.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "ldap/scripted_server.h"

namespace ldap_testing {
namespace {

using Lines = std::vector<std::string>;

// With no operations the driver only connects: exactly two requests are recorded, StartTLS and
// then bind, each byte for byte equal to the shared constants, and the TLS side reports no error.
TEST(DirectorySession, StartTlsThenBindWithMessageIdsOneAndTwo) {
  ScriptedServer server(SecureAndBind());
  ProcessResult run = RunDriver(server.address(), {});
  Record record = server.Finish();

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "connected\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(record.tlsError, "");
  EXPECT_EQ(record.requests, (Lines{HexOf(kStartTlsRequest), HexOf(kBindRequest)}));
  EXPECT_EQ(record.trailing, "") << "nothing after the bind, not even an unbind";
}

TEST(DirectorySession, AddressLiteralsAreVerifiedAsAddresses) {
  ScriptedServer server(SecureAndBind());
  ProcessResult run = RunDriver("127.0.0.1:" + server.port(), {});
  server.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(DirectorySession, Ipv6LiteralInBrackets) {
  // A throwaway socket bound to ::1 tells whether this host has an IPv6 loopback; if not, the test
  // is skipped rather than failed. The probe is closed either way before the server starts.
  int probe = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 loopback{};
  loopback.sin6_family = AF_INET6;
  loopback.sin6_addr = in6addr_loopback;
  bool available = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
  if (probe >= 0) close(probe);
  if (!available) GTEST_SKIP() << "no IPv6 loopback here";

  // The third argument has the server listen on ::1; address() then writes the literal in
  // brackets, keeping its colons apart from the port.
  ScriptedServer server(SecureAndBind(), LocalCa(), "::1");
  ASSERT_EQ(server.address(), "[::1]:" + server.port());
  ProcessResult run = RunDriver(server.address(), {});
  Record record = server.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(record.requests.size(), 2u);
}

// The password must never leave in the clear, nor to a server whose
// certificate did not verify.
TEST(DirectorySession, NoBindAfterARefusedOrUnverifiedStartTls) {
  // serverTls is the certificate set the server presents; trustOtherCa has the driver trust that
  // set's other authority instead, so the chain cannot verify; host replaces the address's host
  // part and may be empty.
  struct Case {
    std::string name;
    std::vector<std::string> script;
    const TlsFiles* serverTls;
    bool trustOtherCa;
    std::string host;
    std::string error;  // a regular expression
  };
  // Failures before or during TLS: a refusal with code 52, an answer of the wrong shape, a chain
  // from an untrusted authority, and a certificate that names another host or address.
  const Case cases[] = {
      {"refused", {"read", Send(Message(1, ExtendedResult(52, "no TLS here")))}, &LocalCa(), false, "localhost",
       "LDAP Result Code 52 \"Unavailable\": ldap: cannot StartTLS \\(no TLS here\\)"},
      {"wrong shape", {"read", Send(Message(1, Tlv(0x78, Tlv(0x0A, std::string(1, '\0')))))}, &LocalCa(), false,
       "localhost", "LDAP Result Code 200 \"Network Error\": ldap: cannot StartTLS \\(Invalid packet format\\)"},
      {"untrusted chain", {"read", Send(Message(1, ExtendedResult(0))), "tls"}, &LocalCa(), true, "localhost",
       "LDAP Result Code 200 \"Network Error\": TLS handshake failed \\(certificate verify failed: .+\\)"},
      {"other host name", {"read", Send(Message(1, ExtendedResult(0))), "tls"}, &OtherHostCa(), false, "localhost",
       "LDAP Result Code 200 \"Network Error\": TLS handshake failed \\(certificate verify failed: hostname "
       "mismatch\\)"},
      {"other address", {"read", Send(Message(1, ExtendedResult(0))), "tls"}, &OtherHostCa(), false, "127.0.0.1",
       "LDAP Result Code 200 \"Network Error\": TLS handshake failed \\(certificate verify failed: IP address "
       "mismatch\\)"},
      // No host part at all: there is no name to check, so nothing is trusted.
      {"no host", {"read", Send(Message(1, ExtendedResult(0))), "tls"}, &LocalCa(), false, "",
       "LDAP Result Code 200 \"Network Error\": TLS handshake failed \\(no host name to verify the certificate "
       "against\\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script, *c.serverTls);
    // The port is joined to the case's host, not taken from server.address(), so the name checked
    // against the certificate is the case's own.
    std::string address = c.host + ":" + server.port();
    ProcessResult run = RunDriver(address, {}, *c.serverTls, c.trustOtherCa ? c.serverTls->otherCa : "");
    Record record = server.Finish();

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    Lines logged = LoggedTexts(run.err);
    ASSERT_EQ(logged.size(), 1u) << run.err;
    // regex_match must cover the whole logged line, so only the .+ in the untrusted case leaves
    // room for the TLS library's reason.
    EXPECT_TRUE(std::regex_match(logged[0], std::regex(c.error))) << logged[0];
    // Every case records the StartTLS request alone: the bind, which carries the password, is
    // never sent.
    EXPECT_EQ(record.requests, Lines{HexOf(kStartTlsRequest)});
    EXPECT_EQ(record.trailing, "") << "bytes sent after the StartTLS request: " << record.raw;
  }
}

TEST(DirectorySession, BindFailures) {
  struct Case {
    std::string response;
    std::string error;
  };
  // Bind answers that must fail: a rejection with the server's text, code 15 whose name is empty,
  // two-octet result codes read whole, an answer missing its two strings, and a message holding
  // nothing but its ID.
  const Case cases[] = {
      {Message(2, BindResult(49, "80090308: LdapErr: DSID-0C09044E, comment: AcceptSecurityContext error")),
       "LDAP Result Code 49 \"Invalid Credentials\": 80090308: LdapErr: DSID-0C09044E, comment: "
       "AcceptSecurityContext error"},
      {Message(2, BindResult(15, "odd")), "LDAP Result Code 15 \"\": odd"},
      // A code beyond eight bits is a failure, shown whole, not 0 "Success".
      {Message(2, Tlv(0x61, Tlv(0x0A, std::string("\x01\x00", 2)) + Octets("") + Octets("high"))),
       "LDAP Result Code 256 \"\": high"},
      {Message(2, Tlv(0x61, Tlv(0x0A, std::string("\x10\x00", 2)) + Octets("") + Octets(""))),
       "LDAP Result Code 4096 \"\": "},
      {Message(2, Tlv(0x61, Tlv(0x0A, std::string(1, '\0')))), "LDAP Result Code 200 \"Network Error\": Invalid packet format"},
      {Tlv(0x30, Tlv(0x02, "\x02")), "LDAP Result Code 200 \"Network Error\": Invalid packet format"},
  };
  for (const Case& c : cases) {
    // StartTLS is accepted and TLS set up, then the bind request is answered with the case's
    // bytes.
    ScriptedServer server({"read", Send(Message(1, ExtendedResult(0))), "tls", "read", Send(c.response)});
    ProcessResult run = RunDriver(server.address(), {});
    Record record = server.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LoggedTexts(run.err), Lines{c.error});
    // Both requests went out: these failures come only after the bind was sent over TLS.
    EXPECT_EQ(record.requests.size(), 2u);
  }
}

TEST(DirectorySession, ServerGoneOrGarbledWhileAResponseIsAwaited) {
  const std::string eof = "unable to read LDAP response packet: unexpected EOF";
  struct Case {
    std::string name;
    std::vector<std::string> script;
    std::string error;
  };
  // Each case breaks the stream at a different point. A declared length far beyond what arrives is
  // read until the close and ends as end-of-file, not failed up front; a bad length octet, an
  // overlong length field and children running past their parent each get their own reading error.
  const Case cases[] = {
      {"closed before StartTLS answer", {"read", "close"}, eof},
      {"closed inside the StartTLS answer", {"read", Send(Message(1, ExtendedResult(0)).substr(0, 7)), "close"}, eof},
      {"closed before the bind answer", {"read", Send(Message(1, ExtendedResult(0))), "tls", "read", "close"}, eof},
      {"2 GB declared, 10 bytes sent",
       {"read", Send(Message(1, ExtendedResult(0))), "tls", "read",
        Send(test_bytes::Bytes("30 84 7F FF FF FF 02 01 02 61 03 0A")), "close"},
       eof},
      {"length octet FF", {"read", Send(test_bytes::Bytes("30 FF 02 01 01"))},
       "unable to read LDAP response packet: invalid length byte 0xff"},
      {"too long a length",
       {"read", Send(test_bytes::Bytes("30 89 00 00 00 00 00 00 00 00 05"))},
       "unable to read LDAP response packet: long-form length overflow"},
      {"children past the length",
       {"read", Send(test_bytes::Bytes("30 03 02 02 00 01"))},
       "unable to read LDAP response packet: expected to read 3 bytes, read 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.script);
    ProcessResult run = RunDriver(server.address(), {});
    server.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LoggedTexts(run.err), Lines{c.error});
  }
}

TEST(DirectorySession, UnexpectedMessagesAreReportedAndSkipped) {
  // A notice with message ID 0 before the StartTLS answer, and an answer to a
  // request never made (ID 7) before the bind answer.
  std::string notice = Message(0, Tlv(0x78, Tlv(0x0A, "\x34") + Octets("") + Octets("bye") +
                                                Tlv(0x8A, "1.3.6.1.4.1.1466.20036")));
  // The notice arrives together with the StartTLS answer and message 7 together with the bind
  // answer, so each is set aside while the expected answer is still read from the same bytes.
  ScriptedServer server({"read", Send(notice + Message(1, ExtendedResult(0))), "tls", "read",
                         Send(Message(7, BindResult(0)) + Message(2, BindResult(0)))});
  ProcessResult run = RunDriver(server.address(), {});
  server.Finish();

  EXPECT_EQ(run.status, 0) << run.err;
  // Each skipped message is logged once with its ID, and connecting still succeeds with status 0.
  EXPECT_EQ(LoggedTexts(run.err), (Lines{"Received unexpected message 0, false", "Received unexpected message 7, false"}));
  // The skipped messages are dumped to standard output as element trees, in arrival order and
  // before connected, since both came while connecting.
  EXPECT_EQ(run.out,
            "SEQUENCE (2 elements)\n"
            "  INTEGER 0\n"
            "  [APPLICATION 24] (4 elements)\n"
            "    ENUMERATED 52\n"
            "    OCTET STRING \"\"\n"
            "    OCTET STRING \"bye\"\n"
            "    [10] \"1.3.6.1.4.1.1466.20036\"\n"
            "SEQUENCE (2 elements)\n"
            "  INTEGER 7\n"
            "  [APPLICATION 1] (3 elements)\n"
            "    ENUMERATED 0\n"
            "    OCTET STRING \"\"\n"
            "    OCTET STRING \"\"\n"
            "connected\n");
}

// The first server puts an empty message before the StartTLS answer, and it is skipped without a
// log line. The second gives the bind answer an ID as a string, not an integer: two lines are
// logged, the reader's error, of which only the ldap: prefix is fixed, then the closed channel.
TEST(DirectorySession, EmptyMessagesAreSkippedAndANonIntegerIdClosesTheSession) {
  ScriptedServer skipped({"read", Send(test_bytes::Bytes("30 00") + Message(1, ExtendedResult(0))), "tls", "read",
                          Send(Message(2, BindResult(0)))});
  ProcessResult run = RunDriver(skipped.address(), {});
  skipped.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  ScriptedServer faulty({"read", Send(Message(1, ExtendedResult(0))), "tls", "read",
                         Send(Tlv(0x30, Octets("2") + BindResult(0)))});
  run = RunDriver(faulty.address(), {});
  Record record = faulty.Finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  Lines logged = LoggedTexts(run.err);
  ASSERT_EQ(logged.size(), 2u) << run.err;
  EXPECT_EQ(logged[0].rfind("ldap: ", 0), 0u) << logged[0];
  EXPECT_EQ(logged[1], "LDAP Result Code 200 \"Network Error\": ldap: response channel closed");
}

TEST(DirectorySession, BytesAfterTheStartTlsAnswerGoToTheHandshake) {
  // A server that sends plain bytes right after its StartTLS answer breaks the
  // protocol: those bytes reach TLS, not the LDAP reader, and the session
  // fails before any bind.
  ScriptedServer server({"read", Send(Message(1, ExtendedResult(0)) + Message(0, ExtendedResult(0))), "tls"});
  ProcessResult run = RunDriver(server.address(), {});
  Record record = server.Finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  Lines logged = LoggedTexts(run.err);
  ASSERT_EQ(logged.size(), 1u) << run.err;
  EXPECT_EQ(logged[0].rfind("LDAP Result Code 200 \"Network Error\": TLS handshake failed (", 0), 0u) << logged[0];
  // Only StartTLS was recorded, so the bind never went out.
  EXPECT_EQ(record.requests, Lines{HexOf(kStartTlsRequest)});
}

// An address with no port fails before any connection is tried, so no server is needed.
TEST(DirectorySession, AddressWithoutPortFailsBeforeConnecting) {
  ProcessResult run = RunDriver("127.0.0.1", {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(LoggedTexts(run.err),
            Lines{"LDAP Result Code 200 \"Network Error\": no port in server address \"127.0.0.1\""});
}

TEST(DirectorySession, RefusedConnection) {
  // A port that was just free: nothing listens there.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  // Zero-initialized, so the port is 0 and the bind below lets the system choose a free port on
  // the loopback address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  // getsockname reads back the chosen port; closing the probe leaves that port with no listener,
  // so the connect is refused.
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  close(probe);
  std::string port = std::to_string(ntohs(address.sin_port));

  ProcessResult run = RunDriver("127.0.0.1:" + port, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(LoggedTexts(run.err),
            Lines{"LDAP Result Code 200 \"Network Error\": cannot connect to 127.0.0.1:" + port +
                  ": Connection refused"});
}

}  // namespace
}  // namespace ldap_testing
