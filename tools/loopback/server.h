// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback client's WebSocket service on 127.0.0.1, with nym-client's
// frames: it answers the self-address request and delivers the messages of
// its mailbox as received-message frames.
//
// Like nym-client it serves one WebSocket client at a time (a second TCP
// connection is shut down before the handshake), keeps messages while no
// client is connected and sends them right after the next one connects,
// before it answers any request. A message leaves the mailbox only once it
// has been written to the socket.
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"
#include "loopback/inbox.h"
#include "loopback/settings.h"

namespace quorvel::loopback {

// Listens on 127.0.0.1:`port` and serves until the process ends. Returns
// only when the port cannot be opened.
Status Serve(Inbox& inbox, const std::string& recipient, std::uint16_t port,
             const Settings& settings);

}  // namespace quorvel::loopback
