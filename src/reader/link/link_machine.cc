// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/link_machine.h"

#include <utility>

#include <fmt/format.h>

namespace quorvel::reader {

using Kind = LinkEvent::Kind;
using Do = LinkAction::Kind;

namespace {

// The event's cause; a runner that gave none is answered with an empty one.
Error causeOf(const LinkEvent& event) { return event.cause.value_or(Error("")); }

}  // namespace

LinkMachine::LinkMachine(const LinkLimits& limits, Clock::time_point connectedAt)
    : limits_(limits),
      backoff_(limits.firstPause, limits.maxPause),
      restarts_(limits.maxRestarts, limits.restartWindow),
      connectedAt_(connectedAt) {}

LinkAction LinkMachine::Step(const LinkEvent& event, Clock::time_point now) {
  if (phase_ == LinkPhase::kStopped || phase_ == LinkPhase::kClosing) return {Do::kEnd};
  if (event.kind == Kind::kClose) {
    phase_ = LinkPhase::kClosing;
    return {Do::kEnd};
  }
  switch (phase_) {
    case LinkPhase::kConnected:
      if (event.kind != Kind::kLost) break;
      // A connection that did not last is no sign that the trouble is
      // over: it is followed by a pause, and the pauses keep growing, so
      // that a client that accepts and drops every connection is not
      // dialled in a tight loop.
      shortLived_ = now - connectedAt_ < limits_.steadyAfter;
      if (!shortLived_) backoff_.Reset();
      cause_ = event.cause;
      phase_ = LinkPhase::kWaitingForExit;
      return {Do::kWatchExit, kExitGrace};
    case LinkPhase::kWaitingForExit:
      if (event.kind == Kind::kChildEnded) return restartOrGiveUp(causeOf(event), now);
      if (event.kind != Kind::kChildRuns) break;
      {
        LinkAction next{Do::kDial};
        if (std::exchange(shortLived_, false)) {
          next = pause();
        } else {
          phase_ = LinkPhase::kDialling;
        }
        if (cause_ && !cause_->message().empty()) {
          next.report = LinkState::kReconnecting;
          next.detail = std::exchange(cause_, std::nullopt);
        }
        return next;
      }
    case LinkPhase::kRestarting:
      if (event.kind == Kind::kRestarted) {
        ended_.reset();
        backoff_.Reset();
        phase_ = LinkPhase::kDialling;
        return {Do::kDial};
      }
      if (event.kind != Kind::kRestartFailed) break;
      {
        Error why = causeOf(event);
        std::string text = fmt::format("could not be started ({})", why.message());
        ended_ = Error::Restate(std::move(text), std::move(why));
      }
      return pause();
    case LinkPhase::kDialling:
      if (event.kind == Kind::kDialled) {
        phase_ = LinkPhase::kConnected;
        connectedAt_ = now;
        distrustedSince_.reset();
        return {Do::kReceive, {}, LinkState::kConnected};
      }
      if (event.kind == Kind::kDialFailed) return pause();
      if (event.kind != Kind::kDistrusted) break;
      if (!distrustedSince_) distrustedSince_ = now;
      if (now - *distrustedSince_ >= limits_.distrustLimit) {
        Error held = causeOf(event);
        std::string text = fmt::format("{}; not trusted for {}, not tried again", held.message(),
                                       describeWindow(limits_.distrustLimit));
        return giveUp(Error::Restate(std::move(text), std::move(held)));
      }
      {
        // Said on every try: the operator may be the one to free the port.
        LinkAction wait = pause();
        wait.error = causeOf(event);
        return wait;
      }
    case LinkPhase::kPaused:
      if (event.kind != Kind::kPauseOver) break;
      if (ended_) return restartOrGiveUp(*ended_, now);
      phase_ = LinkPhase::kWaitingForExit;
      return {Do::kWatchExit, std::chrono::milliseconds(0)};
    case LinkPhase::kStopped:
    case LinkPhase::kClosing:
      break;
  }
  // An event the phase does not expect would be a fault of the runner;
  // giving up says so rather than guessing.
  return giveUp(Error(fmt::format("link supervision: unexpected event {} in phase {}",
                                  static_cast<int>(event.kind), static_cast<int>(phase_))));
}

LinkAction LinkMachine::restartOrGiveUp(const Error& ended, Clock::time_point now) {
  cause_.reset();
  shortLived_ = false;
  if (!restarts_.Take(now)) {
    return giveUp(Error::Restate(
        fmt::format(
            "nym-client {}; it was started again {} times within {} and is not started again",
            ended.message(), limits_.maxRestarts, describeWindow(limits_.restartWindow)),
        ended));
  }
  phase_ = LinkPhase::kRestarting;
  ended_ = ended;
  return {Do::kRestart,
          {},
          LinkState::kReconnecting,
          Error::Restate(fmt::format("nym-client {}; starting it again", ended.message()), ended)};
}

LinkAction LinkMachine::pause() {
  phase_ = LinkPhase::kPaused;
  return {Do::kPause, backoff_.Next()};
}

LinkAction LinkMachine::giveUp(Error detail) {
  phase_ = LinkPhase::kStopped;
  return {Do::kGiveUp, {}, LinkState::kStopped, std::move(detail)};
}

}  // namespace quorvel::reader
