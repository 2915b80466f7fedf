// The bottom of the stream stack over a real socket pair: every wait on the
// network is told to the listener before the system call that may block, so
// a caller that holds back output lets it out first.
#include "ldapclient/socket_stream.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace tessarow::ldapclient {
namespace {

// Bytes waiting to be read on `fd`.
int Unread(int fd) {
  int bytes = -1;
  EXPECT_EQ(ioctl(fd, FIONREAD, &bytes), 0);
  return bytes;
}

struct Listener final : WaitListener {
  void BeforeBlocking() override {
    ++told;
    if (onTold) onTold();
  }
  int told = 0;
  std::function<void()> onTold;
};

TEST(SocketStream, EveryWaitIsToldBeforeTheCallThatMayBlock) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  base::UniqueFd peer(fds[1]);
  Listener listener;
  SocketStream stream(base::UniqueFd(fds[0]), &listener);
  char buffer[64];

  // A write: told while the peer has nothing yet.
  std::vector<int> peerHeld;
  listener.onTold = [&] { peerHeld.push_back(Unread(peer.get())); };
  ASSERT_TRUE(stream.Write("request"));
  EXPECT_EQ(peerHeld, std::vector<int>{0});
  EXPECT_EQ(Unread(peer.get()), 7);

  // A read that waits: told while the answer is still unread.
  ASSERT_EQ(write(peer.get(), "answer", 6), 6);
  std::vector<int> held;
  listener.onTold = [&] { held.push_back(Unread(fds[0])); };
  auto got = stream.Read(buffer, true);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buffer, got->size), "answer");
  EXPECT_EQ(held, std::vector<int>{6});

  // A look does not wait, and is not told.
  got = stream.Read(buffer, false);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size, 0u);
  EXPECT_EQ(listener.told, 2);
}

TEST(SocketStream, FailuresCarryTheSystemsKind) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  close(fds[1]);
  SocketStream stream{base::UniqueFd(fds[0])};
  auto written = stream.Write("request");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), Error::Kind::kSystem);
  EXPECT_EQ(written.error().systemError(), EPIPE);
  EXPECT_EQ(written.error().Text(), "Broken pipe");

  stream.Close();
  char buffer[8];
  auto read = stream.Read(buffer, true);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), Error::Kind::kClosed);
}

}  // namespace
}  // namespace tessarow::ldapclient
