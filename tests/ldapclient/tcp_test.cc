#include "ldapclient/tcp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A listener whose queue is full: the kernel drops further connection
// attempts, so a client waits until its time limit.
TEST(Tcp, ConnectionAttemptsStopAtTheTimeLimit) {
  UniqueFd listener(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener.get(), 0), 0);
  socklen_t size = sizeof address;
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size);
  UniqueFd first(socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(connect(first.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  std::string port = std::to_string(ntohs(address.sin_port));
  NoNotices notices;
  auto session = Session::Dial("127.0.0.1:" + port, notices, std::chrono::milliseconds(200));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().Text(),
            "LDAP Result Code 200 \"Network Error\": cannot connect to 127.0.0.1:" + port + ": timed out");
}

TEST(Tcp, NamesResolveWithinTheLimit) {
  UniqueFd listener(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener.get(), 4), 0);
  socklen_t size = sizeof address;
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size);

  // "localhost" may list ::1 first, where nothing listens: the next address is
  // tried within the same limit.
  auto socket = DialTcp(HostPort{"localhost", std::to_string(ntohs(address.sin_port))}, std::chrono::seconds(10));
  ASSERT_TRUE(socket) << socket.error().Text();
}

}  // namespace
}  // namespace tessarow::ldapclient
