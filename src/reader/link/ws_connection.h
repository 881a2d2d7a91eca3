// SPDX-License-Identifier: GPL-3.0-or-later
// The WebSocket client to nym-client on Boost.Beast.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/error.h"
#include "reader/link/connection.h"

namespace quorvel::reader {

struct DialPolicy {
  int tries;
  std::chrono::milliseconds pause;  // after each failed try
  // For the TCP connection, and again for the opening handshake; running out
  // of it ends the dial at once.
  std::chrono::milliseconds handshakeTimeout = kHandshakeTimeout;
};

// nym-client may take a minute to open its port.
inline constexpr DialPolicy kDialPolicy{120, std::chrono::milliseconds(500)};

// dialWS with the number of tries, the pause and the timeout as given.
// Fails at once on a URL that cannot be parsed or a timeout, and ends when
// `stop` is requested.
Result<std::unique_ptr<WsConnection>> dialWSWith(const std::string& wsURL, DialPolicy policy,
                                                 const DialChecks& checks = {},
                                                 Env& env = Env::Default(),
                                                 const Interrupt* stop = nullptr);

}  // namespace quorvel::reader
