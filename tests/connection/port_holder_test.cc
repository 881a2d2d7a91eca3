// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/port_holder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/unique_fd.h"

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
  EXPECT_THAT(parseListeners(kTcp, /*v6=*/false, 1977),
              ::testing::ElementsAre(ListeningSocket{111, 1000}, ListeningSocket{222, 0}));
  EXPECT_THAT(parseListeners(kTcp6, /*v6=*/true, 1977),
              ::testing::ElementsAre(ListeningSocket{777, 1001}, ListeningSocket{888, 1002}));
  // The other table's address width is not taken for this one's.
  EXPECT_THAT(parseListeners(kTcp6, /*v6=*/false, 1977), IsEmpty());
  EXPECT_THAT(parseListeners(kTcp, /*v6=*/false, 1978),
              ::testing::ElementsAre(ListeningSocket{333, 1000}));
  EXPECT_THAT(parseListeners("", false, 1977), IsEmpty());
}

// A socket of this process listening on 127.0.0.1 at a free port.
struct Listener {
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
  fs::UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port = 0;
};

TEST(CheckListenerHeldBy, OwnListenerPasses) {
  Listener l;
  EXPECT_TRUE(checkListenerHeldBy(l.port, ::getpid()));
  EXPECT_EQ(otherHolderOf(l.port, ::getpid()), "");
}

TEST(CheckListenerHeldBy, AnotherProcessesListenerIsNamed) {
  Listener l;
  // The parent (the test runner) does not hold this process's socket.
  auto held = checkListenerHeldBy(l.port, ::getppid());
  ASSERT_FALSE(held);
  const std::string holder = fmt::format("another program holds port {} on 127.0.0.1 (", l.port);
  EXPECT_THAT(held.error().message(), StartsWith(holder));
  EXPECT_THAT(held.error().message(),
              HasSubstr(fmt::format("(uid {}), pid {} (", ::getuid(), ::getpid())));
  EXPECT_THAT(held.error().message(),
              HasSubstr("), not this reader's nym-client: choose another port"));
  EXPECT_THAT(otherHolderOf(l.port, ::getppid()), StartsWith(holder));
}

TEST(CheckListenerHeldBy, NoListenerFails) {
  std::uint16_t port;
  {
    Listener l;
    port = l.port;
  }
  auto held = checkListenerHeldBy(port, ::getpid());
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().message(),
            fmt::format("no listening socket on port {} on 127.0.0.1 is seen: cannot tell that it "
                        "is nym-client's",
                        port));
  EXPECT_EQ(otherHolderOf(port, ::getpid()), "");
}

}  // namespace
}  // namespace quorvel::reader
