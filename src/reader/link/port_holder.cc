// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/port_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "common/fs.h"

namespace quorvel::reader {
namespace {

// Hexadecimal TCP state codes in the st column of /proc/net/tcp: 0A is LISTEN, 01 is ESTABLISHED.
constexpr std::string_view kListenState = "0A";
constexpr std::string_view kEstablishedState = "01";

// Splits on runs of spaces and tabs.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Only non-empty runs are kept, so leading, trailing and repeated blanks produce no empty
    // fields.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <class T>
std::optional<T> parseNumber(std::string_view s, int base) {
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // Fails on an empty string, on trailing characters and on a value out of range for T.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

// The kernel prints an address as its 32-bit words in memory order, each as
// a hexadecimal number: reading each word back into memory gives the bytes
// in network order on any machine.
std::optional<std::array<unsigned char, 16>> parseAddress(std::string_view hex) {
  // An IPv4 address is one word and fills only the first four bytes; the rest stay zero. For
  // example, "0100007F" reads as 0x0100007F. On a little-endian machine memcpy stores it as 7F 00
  // 00 01, which is 127.0.0.1.
  if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
  std::array<unsigned char, 16> bytes{};
  for (std::size_t w = 0; w * 8 < hex.size(); ++w) {
    auto word = parseNumber<std::uint32_t>(hex.substr(w * 8, 8), 16);
    if (!word) return std::nullopt;
    std::memcpy(bytes.data() + w * 4, &*word, 4);
  }
  return bytes;
}

// 127.0.0.1 or 0.0.0.0; in the IPv6 table :: and ::ffff:127.0.0.1.
bool reachesLoopback(const std::array<unsigned char, 16>& a, bool v6) {
  if (!v6)
    return (a[0] == 127 && a[1] == 0 && a[2] == 0 && a[3] == 1) || (a[0] | a[1] | a[2] | a[3]) == 0;
  static constexpr std::array<unsigned char, 16> kAny{};
  static constexpr std::array<unsigned char, 16> kMapped{0, 0, 0,    0,    0,   0, 0, 0,
                                                         0, 0, 0xff, 0xff, 127, 0, 0, 1};
  return a == kAny || a == kMapped;
}

// The text readlink gives for a descriptor that is this socket, for example "socket:[12345]".
std::string socketLink(std::uint64_t inode) { return fmt::format("socket:[{}]", inode); }

std::optional<pid_t> findHolder(std::uint64_t inode) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<pid_t> found;
  while (const dirent* e = ::readdir(proc)) {
    // Non-numeric entries such as "self" fail the parse and are skipped. The first process holding
    // the inode wins. A process whose descriptors cannot be read never matches.
    auto pid = parseNumber<pid_t>(e->d_name, 10);
    if (pid && processHoldsSocket(*pid, inode)) {
      found = pid;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

std::string userName(uid_t uid) {
  struct passwd pw {};
  struct passwd* result = nullptr;
  std::array<char, 4096> buf{};
  // An empty name means the lookup failed or the uid has no entry. The caller then shows only the
  // uid.
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr) return "";
  return pw.pw_name;
}

std::string heldBy(std::uint16_t port, const ListeningSocket& socket) {
  return fmt::format("another program holds port {} on 127.0.0.1 ({})", port,
                     describeHolder(socket));
}

struct Endpoint {
  std::array<unsigned char, 16> addr;
  std::uint16_t port;
};

std::optional<Endpoint> parseEndpoint(std::string_view text, bool v6) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view addrHex = text.substr(0, colon);
  if (addrHex.size() != (v6 ? 32u : 8u)) return std::nullopt;
  auto addr = parseAddress(addrHex);
  auto port = parseNumber<std::uint16_t>(text.substr(colon + 1), 16);
  if (!addr || !port) return std::nullopt;
  return Endpoint{*addr, *port};
}

// 127.0.0.1, or ::ffff:127.0.0.1 in the IPv6 table: where a connection to
// 127.0.0.1 starts and ends.
bool isLoopback(const std::array<unsigned char, 16>& a, bool v6) {
  static constexpr std::array<unsigned char, 16> kMapped{0, 0, 0,    0,    0,   0, 0, 0,
                                                         0, 0, 0xff, 0xff, 127, 0, 0, 1};
  // Unlike reachesLoopback, this excludes the any-address, because each end of an established
  // connection has a concrete address.
  return v6 ? a == kMapped : (a[0] == 127 && a[1] == 0 && a[2] == 0 && a[3] == 1);
}

// The sockets of one table in `state` whose ends `wanted` takes; lines that
// cannot be read are skipped.
std::vector<ListeningSocket> parseSockets(
    std::string_view table, bool v6, std::string_view state,
    const std::function<bool(const Endpoint& local, const Endpoint& remote)>& wanted) {
  std::vector<ListeningSocket> out;
  while (!table.empty()) {
    std::size_t nl = table.find('\n');
    std::string_view line = table.substr(0, nl);
    // The last line may lack a newline; it is then consumed whole.
    table.remove_prefix(nl == std::string_view::npos ? table.size() : nl + 1);
    // sl local_address rem_address st queues timer retransmits uid timeout inode ...
    std::vector<std::string_view> f = fields(line);
    // The column header has more than ten fields, but its fourth field is "st", not a state code,
    // so it is skipped here.
    if (f.size() < 10 || f[3] != state) continue;
    auto local = parseEndpoint(f[1], v6);
    auto remote = parseEndpoint(f[2], v6);
    auto uid = parseNumber<uid_t>(f[7], 10);
    auto inode = parseNumber<std::uint64_t>(f[9], 10);
    // The socket is recorded as its inode with its owner's uid from column 7.
    if (!local || !remote || !uid || !inode || !wanted(*local, *remote)) continue;
    out.push_back(ListeningSocket{*inode, *uid});
  }
  return out;
}

}  // namespace

std::vector<ListeningSocket> parseConnections(std::string_view table, bool v6, std::uint16_t port,
                                              std::uint16_t peerPort) {
  return parseSockets(table, v6, kEstablishedState,
                      [&](const Endpoint& local, const Endpoint& remote) {
                        // The local end listens on `port` and the remote end is the caller's
                        // `peerPort`, so each match is the accepting side of the caller's
                        // connection.
                        return local.port == port && remote.port == peerPort &&
                               isLoopback(local.addr, v6) && isLoopback(remote.addr, v6);
                      });
}

std::vector<ListeningSocket> parseListeners(std::string_view table, bool v6, std::uint16_t port) {
  return parseSockets(table, v6, kListenState, [&](const Endpoint& local, const Endpoint&) {
    return local.port == port && reachesLoopback(local.addr, v6);
  });
}

Result<std::vector<ListeningSocket>> listenersOn(std::uint16_t port) {
  // Failing to read the IPv4 table is an error. The IPv6 table is optional.
  QV_ASSIGN_OR_RETURN(std::string v4, fs::ReadFile("/proc/net/tcp"));
  std::vector<ListeningSocket> out = parseListeners(v4, /*v6=*/false, port);
  // A system without IPv6 has no second table.
  if (auto v6 = fs::ReadFile("/proc/net/tcp6")) {
    for (const ListeningSocket& s : parseListeners(*v6, /*v6=*/true, port)) out.push_back(s);
  }
  return out;
}

bool processHoldsSocket(pid_t pid, std::uint64_t inode) {
  const std::string dir = fmt::format("/proc/{}/fd", pid);
  DIR* fds = ::opendir(dir.c_str());
  // An unreadable fd directory, as for another user's or an ended process, counts as not holding
  // the socket.
  if (fds == nullptr) return false;
  const std::string want = socketLink(inode);
  bool held = false;
  std::array<char, 64> link{};
  while (const dirent* e = ::readdir(fds)) {
    // Entries such as "." and ".." are not links. For them readlinkat fails and is passed over.
    // readlinkat writes no terminator, so the view uses the returned length.
    ssize_t n = ::readlinkat(::dirfd(fds), e->d_name, link.data(), link.size());
    if (n > 0 && std::string_view(link.data(), static_cast<std::size_t>(n)) == want) {
      held = true;
      break;
    }
  }
  ::closedir(fds);
  return held;
}

std::string describeHolder(const ListeningSocket& socket) {
  std::string name = userName(socket.uid);
  std::string out = name.empty() ? fmt::format("uid {}", socket.uid)
                                 : fmt::format("user {} (uid {})", name, socket.uid);
  if (auto pid = findHolder(socket.inode)) {
    auto comm = fs::ReadFile(fmt::format("/proc/{}/comm", *pid));
    // /proc/<pid>/comm ends in a newline, which is cut off. If the file cannot be read, only the
    // pid is shown.
    std::string command = comm ? std::string(comm->substr(0, comm->find('\n'))) : "";
    out += command.empty() ? fmt::format(", pid {}", *pid)
                           : fmt::format(", pid {} ({})", *pid, command);
  }
  return out;
}

namespace {

// Reads both tables through `env` rather than fs, so the caller's Env supplies the connection
// tables.
Result<std::vector<ListeningSocket>> peersOf(Env& env, std::uint16_t port, std::uint16_t peerPort) {
  QV_ASSIGN_OR_RETURN(std::string v4, env.readFile("/proc/net/tcp"));
  std::vector<ListeningSocket> out = parseConnections(v4, /*v6=*/false, port, peerPort);
  if (auto v6 = env.readFile("/proc/net/tcp6")) {
    for (const ListeningSocket& s : parseConnections(*v6, /*v6=*/true, port, peerPort)) {
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

Status checkPeerHeldBy(std::uint16_t port, std::uint16_t ourPort, pid_t pid, Env& env) {
  // Until the program on the port takes the connection from its queue, the
  // socket belongs to no process (its inode reads 0): give it a moment,
  // looking soon at first and less often as it lasts.
  constexpr auto kPatience = std::chrono::seconds(2);
  constexpr auto kMaxPoll = std::chrono::milliseconds(250);
  auto poll = std::chrono::milliseconds(10);
  const Interrupt never;
  const Env::Clock::time_point deadline = env.now() + kPatience;
  for (;;) {
    auto peers = peersOf(env, port, ourPort);
    if (!peers) {
      return FailWrap(fmt::format("cannot tell who holds port {}", port), std::move(peers).error());
    }
    // Entries with inode 0 have not yet been accepted by any process, so they say nothing about
    // who holds the port.
    std::erase_if(*peers, [](const ListeningSocket& s) { return s.inode == 0; });
    if (!peers->empty()) {
      const ListeningSocket& peer = peers->front();
      // Only the first accepted peer is judged. If `pid` holds it, the check succeeds.
      if (processHoldsSocket(pid, peer.inode)) return {};
      return Fail(heldBy(port, peer) +
                  ", not this reader's nym-client: choose another port with -ws-port");
    }
    const Env::Clock::time_point now = env.now();
    if (now >= deadline) break;
    // Rounding up keeps the last wait from shrinking to 0 ms before the deadline. Waits run 10,
    // 20, 40, 80, 160 ms, then 250 ms each, with the last wait cut to what remains of the 2
    // seconds.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    (void)env.waitFor(std::min({poll, kMaxPoll, left}), never);
    poll *= 2;
  }
  // Never taken from the queue, or taken and dropped at once: the program
  // listening there is the one to name, unless that is nym-client itself.
  if (std::string other = otherHolderOf(port, pid); !other.empty()) {
    // The other holder is named from the LISTEN sockets, because no accepted connection could be
    // seen.
    return Fail(other + ", not this reader's nym-client: choose another port with -ws-port");
  }
  return Fail(fmt::format(
      "no program took the connection on port {} on 127.0.0.1: cannot tell that it is nym-client's",
      port));
}

std::string otherHolderOf(std::uint16_t port, pid_t pid) {
  auto listeners = listenersOn(port);
  // Failing to read the tables gives "", the same as finding no other holder.
  if (!listeners) return "";
  for (const ListeningSocket& s : *listeners) {
    // The first listener that `pid` lacks is named, even if `pid` also holds another listener on
    // the port.
    if (!processHoldsSocket(pid, s.inode)) return heldBy(port, s);
  }
  return "";
}

}  // namespace quorvel::reader
