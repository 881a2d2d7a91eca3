// SPDX-License-Identifier: GPL-3.0-or-later
// The receive loop: frames from nym-client opened with the inbox key and
// stored in the inbox.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "common/error.h"
#include "reader/config.h"
#include "reader/keys/delivery_filter.h"
#include "reader/keys/private_key.h"
#include "reader/link/connection.h"
#include "reader/store/name_counters.h"

namespace quorvel::reader {

struct ReceiveContext {
  WsConnection& ws;
  const Config& cfg;
  const Hooks& hooks;
  const PrivateKey& privKey;
  std::mutex& frameMu;         // held while one frame is handled
  std::atomic<bool>& closing;  // set by Close before it closes ws
  NameCounters& names;         // free-name counters of the task's submissions
  DeliveryFilter& deliveries;  // the envelopes already opened
};

// Opens and stores the message one received frame carries, under frameMu;
// other frames are dropped, and nothing is done once closing.
void handleReceivedFrame(const ReceiveContext& ctx, std::string frame);

// Receives, opens and stores messages until the connection ends, and
// reports nothing about that end: returns nothing after Close, else the
// cause: "nym-client connection closed: <reason>" when the peer ended the
// connection, "nym-client connection broken: <reason>" when it failed.
std::optional<Error> receiveLoop(ReceiveContext ctx);

}  // namespace quorvel::reader
