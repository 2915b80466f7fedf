#include "ldapclient/tcp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ldapclient/session.h"

namespace tessarow::ldapclient {
namespace {

using base::UniqueFd;

// A session that never reads a response has nothing to report.
struct NoNotices : Session::Reporter {
  void UnexpectedMessage(int64_t, bool, const ber::Element&) override {}
  void Fault(std::string_view) override {}
  void BeforeBlocking() override {}
};

// A socket listening on 127.0.0.1 at a port the kernel chose.
struct LoopbackListener {
  UniqueFd fd;
  sockaddr_in address{};
  std::string Port() const { return std::to_string(ntohs(address.sin_port)); }
};

// Starts `listener` with a queue of `backlog` waiting connections.
void Listen(int backlog, LoopbackListener& listener) {
  listener.fd = UniqueFd(socket(AF_INET, SOCK_STREAM, 0));
  listener.address.sin_family = AF_INET;
  listener.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto* address = reinterpret_cast<sockaddr*>(&listener.address);
  ASSERT_EQ(bind(listener.fd.get(), address, sizeof listener.address), 0);
  ASSERT_EQ(listen(listener.fd.get(), backlog), 0);
  socklen_t size = sizeof listener.address;
  ASSERT_EQ(getsockname(listener.fd.get(), address, &size), 0);
}

// A listener whose queue is full: the kernel drops further connection
// attempts, so a client waits until its time limit.
TEST(Tcp, ConnectionAttemptsStopAtTheTimeLimit) {
  LoopbackListener listener;
  ASSERT_NO_FATAL_FAILURE(Listen(0, listener));
  UniqueFd first(socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(connect(first.get(), reinterpret_cast<sockaddr*>(&listener.address), sizeof listener.address), 0);

  std::string port = listener.Port();
  NoNotices notices;
  auto session = Session::Dial("127.0.0.1:" + port, notices, std::chrono::milliseconds(200));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().Text(),
            "LDAP Result Code 200 \"Network Error\": cannot connect to 127.0.0.1:" + port + ": timed out");
}

TEST(Tcp, NamesResolveWithinTheLimit) {
  LoopbackListener listener;
  ASSERT_NO_FATAL_FAILURE(Listen(4, listener));

  // "localhost" may list ::1 first, where nothing listens: the next address is
  // tried within the same limit. The name lookup is a wait, told first.
  struct Counting : WaitListener {
    void BeforeBlocking() override { ++told; }
    int told = 0;
  } counting;
  auto socket = DialTcp(HostPort{"localhost", listener.Port()}, std::chrono::seconds(10), &counting);
  ASSERT_TRUE(socket) << socket.error().Text();
  EXPECT_GE(counting.told, 1);
}

TEST(Tcp, ARefusedConnectionKeepsItsErrno) {
  // A port held by a socket that does not listen: connecting is refused,
  // and no other process can take the port meanwhile.
  LoopbackListener bound;
  bound.fd = UniqueFd(socket(AF_INET, SOCK_STREAM, 0));
  bound.address.sin_family = AF_INET;
  bound.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto* address = reinterpret_cast<sockaddr*>(&bound.address);
  ASSERT_EQ(bind(bound.fd.get(), address, sizeof bound.address), 0);
  socklen_t size = sizeof bound.address;
  ASSERT_EQ(getsockname(bound.fd.get(), address, &size), 0);
  std::string port = bound.Port();
  auto socket = DialTcp(HostPort{"127.0.0.1", port}, std::chrono::seconds(10));
  ASSERT_FALSE(socket);
  EXPECT_EQ(socket.error().Text(),
            "LDAP Result Code 200 \"Network Error\": cannot connect to 127.0.0.1:" + port + ": Connection refused");
  EXPECT_EQ(socket.error().kind(), Error::Kind::kSystem);
  EXPECT_EQ(socket.error().systemError(), ECONNREFUSED);
}

}  // namespace
}  // namespace tessarow::ldapclient
