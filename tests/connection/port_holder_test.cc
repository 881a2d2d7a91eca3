// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/port_holder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/unique_fd.h"
#include "tests/common/test_env.h"

namespace quorvel::reader {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Lines as the kernel writes them on a little-endian machine; port 1977 is 07B9.
constexpr char kTcp[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:07B9 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "111 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000:07B9 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "222 1 0000000000000000 100 0 0 10 0\n"
    // another port; a connection, not a listener; 127.0.0.2; unreadable
    "   2: 0100007F:07BA 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "333 1 0000000000000000 100 0 0 10 0\n"
    "   3: 0100007F:07B9 0100007F:D2F0 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "444 1 0000000000000000 20 4 30 10 -1\n"
    "   4: 0200007F:07B9 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "555 1 0000000000000000 100 0 0 10 0\n"
    "   5: 0100007F:07B9 00000000:0000 0A\n"
    "   6: 0100007F:zz 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "666 1 0000000000000000 100 0 0 10 0";

// The listeners with inodes 777 and 888 count at port 1977, while 999 does not; each result pairs
// an inode with the uid column.
constexpr char kTcp6[] =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:07B9 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1001        0 777 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0000000000000000FFFF00000100007F:07B9 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1002        0 888 1 0000000000000000 100 0 0 10 0\n"
    // ::1 is not reached through 127.0.0.1
    "   2: 00000000000000000000000001000000:07B9 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1003        0 999 1 0000000000000000 100 0 0 10 0\n";

TEST(ParseListeners, LoopbackAndAnyAddressListenersOnThePort) {
  // Only inodes 111 and 222 qualify; rows 5 and 6 are too short or unreadable and are skipped
  // without failing the whole table.
  EXPECT_THAT(parseListeners(kTcp, /*v6=*/false, 1977),
              ::testing::ElementsAre(ListeningSocket{111, 1000}, ListeningSocket{222, 0}));
  EXPECT_THAT(parseListeners(kTcp6, /*v6=*/true, 1977),
              ::testing::ElementsAre(ListeningSocket{777, 1001}, ListeningSocket{888, 1002}));
  // The other table's address width is not taken for this one's.
  EXPECT_THAT(parseListeners(kTcp6, /*v6=*/false, 1977), IsEmpty());
  // Port 1978 is 07BA, so the single listener there, inode 333, is found.
  EXPECT_THAT(parseListeners(kTcp, /*v6=*/false, 1978),
              ::testing::ElementsAre(ListeningSocket{333, 1000}));
  // An empty table gives no listeners rather than an error.
  EXPECT_THAT(parseListeners("", false, 1977), IsEmpty());
}

// A socket of this process listening on 127.0.0.1 at a free port.
struct Listener {
  // The port is left at zero so the kernel picks a free one, and getsockname then reads it back.
  Listener() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(::listen(fd.get(), 1), 0);
    EXPECT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
    port = ntohs(addr.sin_port);
  }
  // Members are set up before the constructor body runs, so fd is already open when bind uses it.
  fs::UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port = 0;
};

// From 127.0.0.1:53999 (D2EF) to 127.0.0.1:1977, as seen from either end.
TEST(ParseConnections, TheFarEndOfOneConnection) {
  // The two added rows are the two ends of one connection: 1234 is the 1977 side whose remote is
  // 53999, and 5678 is the 53999 side.
  const std::string tcp = std::string(kTcp) +
                          "\n   7: 0100007F:07B9 0100007F:D2EF 01 00000000:00000000 00:00000000 "
                          "00000000  1000        0 1234 1 0000000000000000 20 4 30 10 -1\n"
                          "   8: 0100007F:D2EF 0100007F:07B9 01 00000000:00000000 00:00000000 "
                          "00000000  1000        0 5678 1 0000000000000000 20 4 30 10 -1\n";
  // Only the row whose local port is 1977 and whose remote port is the given far port matches, so
  // the 5678 row is not returned.
  EXPECT_THAT(parseConnections(tcp, /*v6=*/false, 1977, 0xD2EF),
              ::testing::ElementsAre(ListeningSocket{1234, 1000}));
  // Far port D2F0 matches the established row 3 of kTcp, inode 444.
  EXPECT_THAT(parseConnections(tcp, /*v6=*/false, 1977, 0xD2F0),
              ::testing::ElementsAre(ListeningSocket{444, 1000}));
  EXPECT_THAT(parseConnections(tcp, /*v6=*/false, 1977, 0xD2F1), IsEmpty());
  // The same lookup also works on the IPv6 table's address width.
  const std::string tcp6 =
      "   0: 0000000000000000FFFF00000100007F:07B9 0000000000000000FFFF00000100007F:D2EF 01 "
      "00000000:00000000 00:00000000 00000000  1002        0 4321 1 0000000000000000 100 0 0 10 "
      "0\n";
  EXPECT_THAT(parseConnections(tcp6, /*v6=*/true, 1977, 0xD2EF),
              ::testing::ElementsAre(ListeningSocket{4321, 1002}));
}

// A connection to `port` on 127.0.0.1, and the port it was made from.
struct Connection {
  // getsockname gives the ephemeral local port the kernel chose, and the tests pass it to the
  // checks as the far port.
  explicit Connection(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
    from = ntohs(addr.sin_port);
  }
  fs::UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t from = 0;
};

TEST(CheckPeerHeldBy, OwnPeerPassesAndAnotherProcessIsNamed) {
  Listener l;
  Connection c(l.port);
  // Accepting moves the connection out of the listen queue, so an accepted socket of this process
  // holds it.
  fs::UniqueFd accepted(::accept4(l.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_GE(accepted.get(), 0);
  // This process holds both the accepted end and the listener, so the check passes for its own
  // pid.
  EXPECT_TRUE(checkPeerHeldBy(l.port, c.from, ::getpid()));

  // The parent (the test runner) does not hold this process's socket.
  auto held = checkPeerHeldBy(l.port, c.from, ::getppid());
  ASSERT_FALSE(held);
  const std::string holder = fmt::format("another program holds port {} on 127.0.0.1 (", l.port);
  EXPECT_THAT(held.error().message(), StartsWith(holder));
  EXPECT_THAT(held.error().message(),
              HasSubstr(fmt::format("(uid {}), pid {} (", ::getuid(), ::getpid())));
  EXPECT_THAT(held.error().message(),
              HasSubstr("), not this reader's nym-client: choose another port with -ws-port"));
}

// Another program listening on [::] with IPV6_V6ONLY shares the port number
// but never takes a connection to 127.0.0.1: it does not matter.
TEST(CheckPeerHeldBy, ListenerOfAnotherProgramOnIPv6OnlyDoesNotMatter) {
  Listener l;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child makes its own listener on the same port, so that listener belongs to another
  // process.
  const pid_t neighbour = ::fork();
  ASSERT_GE(neighbour, 0);
  if (neighbour == 0) {
    int s = ::socket(AF_INET6, SOCK_STREAM, 0);
    int one = 1;
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(l.port);
    // V6ONLY stops the IPv6 listener from taking IPv4 connections; the pipe tells the parent
    // whether every step succeeded.
    const bool up = s >= 0 && ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) == 0 &&
                    ::bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
                    ::listen(s, 1) == 0;
    (void)!::write(ready[1], up ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  // The one byte read from the pipe blocks until the child has finished its setup.
  char up = '0';
  ASSERT_EQ(::read(ready[0], &up, 1), 1);
  ::close(ready[0]);
  // Without the neighbour's listener the test would prove nothing, so the child is killed, reaped
  // and the test skipped.
  if (up != '1') {
    ::kill(neighbour, SIGKILL);
    ::waitpid(neighbour, nullptr, 0);
    GTEST_SKIP() << "no IPv6 listener can be made here";
  }

  Connection c(l.port);
  fs::UniqueFd accepted(::accept4(l.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_GE(accepted.get(), 0);
  // The connection reaches only this process's IPv4 listener, so the neighbour's IPv6-only
  // listener is ignored and the check passes.
  EXPECT_TRUE(checkPeerHeldBy(l.port, c.from, ::getpid()));
  ::kill(neighbour, SIGKILL);
  ::waitpid(neighbour, nullptr, 0);
}

// A connection left in the queue of a listener: the listener's holder is
// named, unless it is the process that was to take it. The moment given to
// the listener passes on the Env's clock, not in real sleeps.
TEST(CheckPeerHeldBy, ConnectionNobodyTookNamesTheListener) {
  Listener l;
  // Because the connection is never accepted, the far end exists only in the listener's queue.
  Connection c(l.port);  // in the listener's queue, never accepted
  quorvel::testing::FakeClockEnv clock;
  const auto start = clock.now();
  // When checked with the parent pid, the failure names the listener's holder, this process.
  auto held = checkPeerHeldBy(l.port, c.from, ::getppid(), clock);
  ASSERT_FALSE(held);
  EXPECT_THAT(held.error().message(),
              StartsWith(fmt::format("another program holds port {} on 127.0.0.1 (", l.port)));
  // The wait given to the listener is taken on the fake clock, which moves exactly two seconds.
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(2)) << "the listener was given its moment";
  // Even for the listener's own pid the check fails, but with a different message, because no
  // program accepted the connection.
  auto own = checkPeerHeldBy(l.port, c.from, ::getpid(), clock);
  ASSERT_FALSE(own);
  EXPECT_EQ(own.error().message(),
            fmt::format("no program took the connection on port {} on 127.0.0.1: cannot tell that "
                        "it is nym-client's",
                        l.port));
}

TEST(OtherHolderOf, NamesAListenerNotHeldByThePid) {
  Listener l;
  // An empty string means the given pid holds the listener; any other pid gets a message naming
  // the holder.
  EXPECT_EQ(otherHolderOf(l.port, ::getpid()), "");
  EXPECT_THAT(otherHolderOf(l.port, ::getppid()),
              StartsWith(fmt::format("another program holds port {} on 127.0.0.1 (", l.port)));
}

}  // namespace
}  // namespace quorvel::reader
