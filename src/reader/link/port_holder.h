// SPDX-License-Identifier: GPL-3.0-or-later
// Who listens on a local TCP port, read from /proc: the sockets in state
// LISTEN that a connection to 127.0.0.1:<port> can reach, the far end of a
// connection made to it, their owners, and whether a given process holds
// them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "common/error.h"

namespace quorvel::reader {

struct ListeningSocket {
  std::uint64_t inode = 0;
  uid_t uid = 0;

  bool operator==(const ListeningSocket&) const = default;
};

// The LISTEN sockets on `port` at 127.0.0.1 or the any-address in the text of
// /proc/net/tcp, or of /proc/net/tcp6 when `v6` is set (there :: and
// ::ffff:127.0.0.1 count). Lines that cannot be read are skipped.
std::vector<ListeningSocket> parseListeners(std::string_view table, bool v6, std::uint16_t port);

// The ESTABLISHED sockets from 127.0.0.1:<port> to 127.0.0.1:<peerPort> in
// the text of /proc/net/tcp, or of /proc/net/tcp6 (as ::ffff:127.0.0.1)
// when `v6` is set: the far end of a connection made from <peerPort>.
std::vector<ListeningSocket> parseConnections(std::string_view table, bool v6, std::uint16_t port,
                                              std::uint16_t peerPort);

// Succeeds when the far end of the connection made from 127.0.0.1:<ourPort>
// to port <port> is a socket of process `pid`; otherwise the error names
// the program that holds it, where it can be seen. Listeners elsewhere
// (another user's on [::], say) do not matter: only the connection made.
// A connection that no process took, or that was dropped at once, names
// the listener on the port that is not `pid`'s. The connection tables are
// read, and the moment given to the program on the port is waited, through
// `env`.
Status checkPeerHeldBy(std::uint16_t port, std::uint16_t ourPort, pid_t pid,
                       Env& env = Env::Default());

// Both tables of this network namespace.
Result<std::vector<ListeningSocket>> listenersOn(std::uint16_t port);

// Whether process `pid` has the socket with `inode` among its descriptors.
bool processHoldsSocket(pid_t pid, std::uint64_t inode);

// "user NAME (uid N)", followed by ", pid P (COMM)" when a process holding
// the socket can be seen (this user's own, or any as root).
std::string describeHolder(const ListeningSocket& socket);

// "another program holds port P on 127.0.0.1 (HOLDER)" for the first socket
// on the port that `pid` does not hold, or "" when there is none.
std::string otherHolderOf(std::uint16_t port, pid_t pid);

}  // namespace quorvel::reader
