// SPDX-License-Identifier: GPL-3.0-or-later
// The receive loop: frames from nym-client opened with the inbox key and
// stored in the inbox.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "common/env.h"
#include "common/error.h"
#include "reader/config.h"
#include "reader/hooks.h"
#include "reader/keys/delivery_filter.h"
#include "reader/keys/private_key.h"
#include "reader/link/connection.h"
#include "reader/store/name_counters.h"

namespace quorvel::reader {

// How a run ends while frames are handled on another thread. Close first
// marks the run closing, which ends every wait and drops the frames that
// follow, and makes a submission being stored end after its file at hand;
// then it stops the link; last it waits for the frame at hand and wipes
// guarded memory, so a frame is opened either wholly before the wipe or
// not at all.
class CloseProtocol {
 public:
  bool Closing() const { return stop_.Requested(); }
  // Requested by Close; waits on it end when Close comes.
  Interrupt& stop() { return stop_; }
  // Runs `handle` with the frame in hand, unless closing.
  void HandleFrame(const std::function<void()>& handle);
  // Whether a frame is in hand right now.
  bool Busy();
  // The first step alone: marks the run closing.
  void Begin() { stop_.Request(); }
  // The whole protocol, `stopLink` between the mark and the wipe. A second
  // call only waits for the first.
  void Close(const std::function<void()>& stopLink);

 private:
  Interrupt stop_;
  std::mutex frameMu_;
  std::mutex closeMu_;
};

struct ReceiveContext {
  WsConnection& ws;
  const Config& cfg;
  const Hooks& hooks;
  const PrivateKey& privKey;
  CloseProtocol& close;
  Env& env;
  NameCounters& names;         // free-name counters of the task's submissions
  DeliveryFilter& deliveries;  // the envelopes already opened
  // During the start, a stop asked for before Close exists: it ends a
  // submission after the file at hand, as Close does.
  const Interrupt* startStop = nullptr;
};

// Opens and stores the message one received frame carries, with the frame
// in hand; other frames are dropped, and nothing is done once closing.
// Whether the frame carried a message (false once closing).
bool handleReceivedFrame(const ReceiveContext& ctx, std::string frame);

// Receives, opens and stores messages until the connection ends, and
// reports nothing about that end: returns nothing after Close, else the
// cause: "nym-client connection closed: <reason>" when the peer ended the
// connection, "nym-client connection broken: <reason>" when it failed.
std::optional<Error> receiveUntilLost(ReceiveContext ctx);

}  // namespace quorvel::reader
