// The WebSocket client to nym-client on Boost.Beast.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/error.h"
#include "reader/config.h"
#include "reader/connection.h"

namespace quorvel::reader {

struct DialPolicy {
  int tries;
  std::chrono::milliseconds pause;  // after each failed try
};

// nym-client may take a minute to open its port.
inline constexpr DialPolicy kDialPolicy{120, std::chrono::milliseconds(500)};

// dialWS with the number of tries and the pause as given.
Result<std::unique_ptr<WsConnection>> dialWSWith(const std::string& wsURL, const Hooks& hooks,
                                                 DialPolicy policy);

}  // namespace quorvel::reader
