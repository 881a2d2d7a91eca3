// SPDX-License-Identifier: GPL-3.0-or-later
// The receive loop: frames from nym-client opened with the inbox key and
// stored in the inbox.
#pragma once

#include <chrono>
#include <condition_variable>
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

// How long a stop gives the frames that have already arrived to be stored,
// and then how long it goes on reading the rest only to count them: their
// bytes have left nym-client, so a frame not stored is lost, and said.
inline constexpr std::chrono::seconds kDrainLimit{5};
inline constexpr std::chrono::seconds kCountLimit{1};

// How a run ends while frames are handled on another thread. Close first
// asks the receive loop to drain: to store the frames that nym-client has
// already sent, up to kDrainLimit, and it waits until the loop has done so
// and waits for new frames, or is not running. Then it marks the run
// closing, which ends every wait and drops the frames that follow (each
// one counted and said), and makes a submission being stored end after its
// file at hand; then it stops the link; last it waits for the frame at hand
// and wipes guarded memory, so a frame is opened either wholly before the
// wipe or not at all.
class CloseProtocol {
 public:
  bool Closing() const { return stop_.Requested(); }
  // Whether Close has asked the receive loop to drain.
  bool DrainAsked() const { return drain_.Requested(); }
  // How long a drain stores, then counts; set before the loop runs (a test
  // shortens them).
  struct DrainLimits {
    std::chrono::milliseconds store = kDrainLimit;
    std::chrono::milliseconds count = kCountLimit;
  };
  void SetDrainLimits(DrainLimits limits) { limits_ = limits; }
  const DrainLimits& drainLimits() const { return limits_; }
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

  // Held by the receive loop while it runs, so that Close knows whether to
  // wait for its drain.
  class Receiving {
   public:
    explicit Receiving(CloseProtocol& close);
    ~Receiving();
    Receiving(const Receiving&) = delete;
    Receiving& operator=(const Receiving&) = delete;
    // Whether the loop only waits for frames yet to come: nothing that
    // has arrived is left for it to store.
    void Idle(bool idle);

   private:
    CloseProtocol& close_;
  };

 private:
  Interrupt stop_;
  Interrupt drain_;
  DrainLimits limits_;
  std::mutex frameMu_;
  std::mutex closeMu_;
  std::mutex loopMu_;  // guards the two below
  std::condition_variable loopCv_;
  int loops_ = 0;
  bool idle_ = false;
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
  // While a stop drains: a submission still being stored then ends after
  // its file at hand.
  std::optional<Env::Clock::time_point> storeUntil = std::nullopt;
};

// What a stop's drain made of the frames that had already arrived.
struct Drained {
  int handled = 0;           // frames with a message, each stored or found stored before
  int notStored = 0;         // frames with a message read but not stored
  bool moreWaiting = false;  // bytes were still waiting when the drain ended

  Drained& operator+=(const Drained& other);
  bool operator==(const Drained&) const = default;
};

// On a stop: handles `first` (a frame already read, if any) and each frame
// whose bytes have already arrived, until `until`; a frame read after that,
// or once closing, is counted instead, until the close's count limit later. Submissions
// are stored whole unless `until` passes while one is stored. A read that
// fails ends the drain and is left in `failure`, when given.
Drained drainReceived(const ReceiveContext& ctx, std::optional<std::string> first,
                      Env::Clock::time_point until,
                      std::optional<WsConnection::ReadError>* failure = nullptr);

// Tells the front end what a stop left unstored, when it left anything.
void reportDrained(const Hooks& hooks, const Drained& drained);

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
