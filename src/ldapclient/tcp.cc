/*
 * Resolves a HostPort and opens a blocking TCP connection to it within one deadline. Resolve turns
 * an address literal into addrinfo directly and runs any other name through getaddrinfo_a. It
 * polls that lookup in slices, so the WaitListener ticks while it waits. DialTcp tries each IPv4
 * and IPv6 result in turn through ConnectOne, giving each an equal share of the time left.
 * ConnectOne connects without blocking, waits for the socket to become writable, checks SO_ERROR,
 * then restores blocking mode and turns Nagle off.
 */
#include "ldapclient/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "ldapclient/fd_wait.h"

namespace tessarow::ldapclient {

namespace {

using Clock = std::chrono::steady_clock;

// Lets a unique_ptr release the list with freeaddrinfo.
struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrinfoList = std::unique_ptr<addrinfo, AddrinfoDeleter>;

// One pending name lookup. It lives on the heap because a lookup that runs
// past the time limit may still write into it after we have given up.
struct Lookup {
  std::string host;
  std::string port;
  addrinfo hints{};
  // request points into host, port and hints, so all four must live together.
  gaicb request{};
};

std::string Describe(const HostPort& server) {
  // A colon marks an IPv6 literal: host "::1" with port "636" shows as "[::1]:636".
  if (server.host.find(':') != std::string::npos) return "[" + server.host + "]:" + server.port;
  return server.host + ":" + server.port;
}

std::string DescribeAddress(const sockaddr* address) {
  // "?" is shown if inet_ntop fails.
  char text[INET6_ADDRSTRLEN] = "?";
  uint16_t port = 0;
  // Any family other than AF_INET is read as IPv6; DialTcp passes only these two.
  if (address->sa_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
    return std::string(text) + ":" + std::to_string(port);
  }
  auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
  inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
  port = ntohs(v6->sin6_port);
  return "[" + std::string(text) + "]:" + std::to_string(port);
}

std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Clamped at zero, so a passed deadline gives a zero share rather than a negative one.
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

std::expected<AddrinfoList, Error> Resolve(const HostPort& server, Clock::time_point deadline, WaitListener* listener) {
  auto lookup = std::make_unique<Lookup>();
  lookup->host = server.host;
  lookup->port = server.port;
  lookup->hints.ai_family = AF_UNSPEC;
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->hints.ai_protocol = IPPROTO_TCP;
  std::string failure = "cannot resolve \"" + server.host + "\": ";
  auto unresolved = [&](std::string_view why) {
    return std::unexpected(Error::Network(Error::Kind::kAddress, failure + std::string(why)));
  };

  // Address literals need no lookup thread.
  if (IsIpLiteral(server.host)) {
    // AI_NUMERICHOST rules out any name lookup, so this call returns at once.
    lookup->hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &lookup->hints, &list);
    if (rc != 0) return unresolved(gai_strerror(rc));
    return AddrinfoList(list);
  }

  // A null name with AI_PASSIVE unset makes getaddrinfo use the loopback address.
  lookup->request.ar_name = lookup->host.empty() ? nullptr : lookup->host.c_str();
  lookup->request.ar_service = lookup->port.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* requests[1] = {&lookup->request};
  // GAI_NOWAIT returns at once while the lookup runs in the background.
  int rc = getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr);
  if (rc != 0) return unresolved(gai_strerror(rc));
  NetworkWait wait(listener, deadline);
  while (gai_error(&lookup->request) == EAI_INPROGRESS) {
    std::optional<std::chrono::milliseconds> slice = wait.NextSlice();
    // No slice means the deadline has passed.
    if (!slice) {
      if (gai_cancel(&lookup->request) != EAI_CANCELED) {
        (void)lookup.release();  // still running and writing into it; the process ends soon
      }
      return std::unexpected(Error::Network(Error::Kind::kTimedOut, failure + "timed out"));
    }
    // A slice of 1500 ms becomes 1 s and 500,000,000 ns.
    timespec pause{static_cast<time_t>(slice->count() / 1000), static_cast<long>(slice->count() % 1000) * 1000000};
    gai_suspend(requests, 1, &pause);  // woken by completion, timeout or a signal alike
    // A slice counts as passed only while the lookup is still running.
    if (gai_error(&lookup->request) == EAI_INPROGRESS) wait.Passed(*slice);
  }
  rc = gai_error(&lookup->request);
  if (rc != 0) return unresolved(gai_strerror(rc));
  // The result list belongs to the lookup's answer, not to Lookup, so it stays valid after Lookup
  // is freed on return.
  return AddrinfoList(lookup->request.ar_result);
}

// Connects to one address within `limit`: a plain error, the system's
// (kSystem) or timed out.
std::expected<base::UniqueFd, Error> ConnectOne(const addrinfo& address, std::chrono::milliseconds limit,
                                                WaitListener* listener) {
  // A non-blocking socket lets the connect be bounded by `limit`.
  base::UniqueFd fd(socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol));
  if (!fd) return std::unexpected(Error::System(errno));
  if (connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(Error::System(errno));
    // EINPROGRESS: the connect finishes when the socket becomes writable.
    switch (AwaitFd(fd.get(), POLLOUT, listener, Clock::now() + limit)) {
      case FdWait::kReady: break;
      case FdWait::kTimedOut: return std::unexpected(Error::TimedOut());
      case FdWait::kFailed: return std::unexpected(Error::System(errno));
    }
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the outcome of the non-blocking connect.
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) return std::unexpected(Error::System(error));
  }
  int flags = fcntl(fd.get(), F_GETFL);
  // SocketStream expects a blocking socket: its reads poll or pass MSG_DONTWAIT, and its writes
  // expect send to block while the buffer is full.
  fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  int on = 1;
  // Each request write goes out without waiting to be coalesced. A failure to set this is not
  // checked.
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

std::expected<base::UniqueFd, Error> DialTcp(const HostPort& server, std::chrono::milliseconds limit,
                                             WaitListener* listener) {
  auto deadline = Clock::now() + limit;
  auto addresses = Resolve(server, deadline, listener);
  if (!addresses) return std::unexpected(std::move(addresses.error()));

  std::vector<const addrinfo*> candidates;
  // Only IPv4 and IPv6 results are tried.
  for (const addrinfo* a = addresses->get(); a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET || a->ai_family == AF_INET6) candidates.push_back(a);
  }
  if (candidates.empty()) {
    return std::unexpected(Error::Network(Error::Kind::kAddress, "cannot resolve \"" + server.host + "\": no address"));
  }

  std::optional<Error> last;
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Each address gets an equal share of what is left, so one silent
    // address cannot use up the whole limit.
    auto share = Remaining(deadline) / static_cast<long>(candidates.size() - i);
    auto fd = ConnectOne(*candidates[i], share, listener);
    if (fd) return std::move(*fd);
    last = fd.error().AsNetwork("cannot connect to " + DescribeAddress(candidates[i]->ai_addr) + ": " +
                                fd.error().cause());
  }
  // With several addresses, the error names the server and quotes the last cause. A single address
  // keeps its own message.
  if (candidates.size() > 1)
    last = last->AsNetwork("cannot connect to " + Describe(server) + " (last: " + last->cause() + ")");
  return std::unexpected(std::move(*last));
}

}  // namespace tessarow::ldapclient
