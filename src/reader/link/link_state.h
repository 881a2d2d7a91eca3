// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the link to nym-client, as the front ends show it.
#pragma once

namespace quorvel::reader {

enum class LinkState {
  kConnected,     // receiving submissions
  kReconnecting,  // the connection or nym-client was lost; being restored
  kStopped,       // receiving has ended for this run
};

}  // namespace quorvel::reader
