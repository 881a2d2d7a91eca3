// SPDX-License-Identifier: GPL-3.0-or-later
// The supervision of the link to nym-client as a state machine. Step takes
// what happened and when, and answers with what to do next; it does no I/O
// and reads no clock, so every path, pauses and give-ups included, can be
// walked through in a test without waiting. The instance runs the actions.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/error.h"
#include "reader/config.h"
#include "reader/link/link_policy.h"
#include "reader/link/link_state.h"

namespace quorvel::reader {

enum class LinkPhase {
  kConnected,       // receiving
  kWaitingForExit,  // the connection ended: did nym-client end with it?
  kRestarting,      // nym-client ended and is being started again
  kDialling,        // one connection try
  kPaused,          // between tries
  kStopped,         // given up: receiving has ended for this run
  kClosing,         // Close came; nothing more is tried
};

struct LinkEvent {
  enum class Kind {
    kLost,           // the connection ended; cause: why
    kChildEnded,     // cause: how nym-client ended
    kChildRuns,      // nym-client still runs after the wait
    kRestarted,      // a new nym-client runs
    kRestartFailed,  // cause: why it could not be started
    kDialled,        // a trusted connection stands
    kDialFailed,     // cause: the connect or handshake error
    kDistrusted,     // cause: who holds the port instead of nym-client
    kPauseOver,
    kClose,
  };
  Kind kind;
  std::optional<Error> cause = std::nullopt;
};

struct LinkAction {
  enum class Kind {
    kReceive,    // ask for the address on the new connection, then receive
    kWatchExit,  // see whether nym-client ended, waiting up to `wait`
    kRestart,    // start nym-client again
    kDial,       // one connection try
    kPause,      // wait `wait`, unless Close comes
    kGiveUp,     // receiving has stopped for good; `detail` says why
    kEnd,        // Close came
  };
  Kind kind;
  std::chrono::milliseconds wait{0};
  // What the front end is told of the link's state, if anything, and why:
  // the detail's message goes with the state. For kGiveUp the detail is
  // the failure that ends receiving. Each keeps the event's cause.
  std::optional<LinkState> report = std::nullopt;
  std::optional<Error> detail = std::nullopt;
  // A failure the front end is told besides.
  std::optional<Error> error = std::nullopt;
};

// A child's sockets close a moment before its end can be seen: a connection
// lost with its nym-client is told apart by waiting this long.
inline constexpr std::chrono::milliseconds kExitGrace{300};

class LinkMachine {
 public:
  using Clock = RestartBudget::Clock;

  // The link stands since `connectedAt`.
  LinkMachine(const LinkLimits& limits, Clock::time_point connectedAt);

  LinkPhase phase() const { return phase_; }
  LinkAction Step(const LinkEvent& event, Clock::time_point now);

 private:
  LinkAction restartOrGiveUp(const Error& ended, Clock::time_point now);
  LinkAction pause();
  LinkAction giveUp(Error detail);

  LinkLimits limits_;
  LinkPhase phase_ = LinkPhase::kConnected;
  Backoff backoff_;
  RestartBudget restarts_;
  Clock::time_point connectedAt_;
  // The cause of the loss, until the front end has been told of it.
  std::optional<Error> cause_;
  // The connection lost had not lasted limits_.steadyAfter: wait before
  // the next try.
  bool shortLived_ = false;
  // How nym-client ended, while a restart is still due.
  std::optional<Error> ended_;
  // Since when the program on the port has not been nym-client's.
  std::optional<Clock::time_point> distrustedSince_;
};

}  // namespace quorvel::reader
