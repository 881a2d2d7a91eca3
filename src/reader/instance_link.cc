// SPDX-License-Identifier: GPL-3.0-or-later
// The supervision of the link to nym-client: the runner of the LinkMachine.
// After the connection is lost it carries out what the machine decides
// (watch for nym-client's end, start it again, dial, pause) and feeds back
// what came of it.
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "common/path.h"
#include "reader/instance.h"
#include "reader/last_address.h"
#include "reader/link/exit_watch.h"
#include "reader/link/port_holder.h"
#include "reader/link/ws_connection.h"
#include "reader/receive_confinement.h"

namespace quorvel::reader {
namespace {

// What came of a step; reader::Event is what the front end hears.
using Got = LinkEvent::Kind;
using Do = LinkAction::Kind;

}  // namespace

Status Instance::ReceiveLoop() {
  for (;;) {
    std::optional<Error> lost = receiveUntilLost(receiveContext());
    LinkEvent event = lost ? LinkEvent{Got::kLost, std::move(lost)} : LinkEvent{Got::kClose};
    for (bool receiving = false; !receiving;) {
      const LinkAction action = link_.Step(event, env_.now());
      // Errors and link states go unsaid once closing: the front end is
      // ending the run.
      if (!close_.Closing()) {
        if (action.error) hooks_.errorf(*action.error);
        if (action.report) {
          hooks_.linkf(*action.report, action.detail ? action.detail->message() : std::string());
        }
      }
      switch (action.kind) {
        case Do::kReceive:
          if (!requeryAddress()) return {};
          receiving = true;
          break;
        case Do::kWatchExit:
          event = watchExit(action.wait);
          break;
        case Do::kRestart:
          event = restartChild();
          break;
        case Do::kDial:
          event = redial();
          break;
        case Do::kPause:
          event = env_.waitFor(action.wait, close_.stop()) ? LinkEvent{Got::kPauseOver}
                                                           : LinkEvent{Got::kClose};
          break;
        case Do::kGiveUp:
          return Fail(action.detail.value_or(Error("receiving has stopped")));
        case Do::kEnd:
          return {};
      }
    }
  }
}

LinkEvent Instance::watchExit(std::chrono::milliseconds grace) {
  return reader::watchExit(env_, grace, close_.stop(), [this]() -> std::optional<LinkEvent> {
    std::lock_guard lock(linkMu_);
    if (close_.Closing()) return LinkEvent{Got::kClose};
    if (auto ended = nymCmd_.Ended()) return LinkEvent{Got::kChildEnded, Error(std::move(*ended))};
    return std::nullopt;
  });
}

LinkEvent Instance::restartChild() {
  std::lock_guard lock(linkMu_);
  if (close_.Closing() || !client_) return {Got::kClose};
  nymCmd_.Kill();  // reaps the one that ended
  // Same executable, identity, port and environment as at the start.
  auto child = startNymClient(client_->binPath, cfg_.InboxID, cfg_.WSPort, cfg_.DataDir,
                              clientLimits_, client_->clientTmp());
  if (!child) return {Got::kRestartFailed, std::move(child).error()};
  nymCmd_ = std::move(*child);
  return {Got::kRestarted};
}

LinkEvent Instance::redial() {
  pid_t pid;
  {
    std::lock_guard lock(linkMu_);
    pid = nymCmd_.pid();
  }
  const auto port = static_cast<std::uint16_t>(cfg_.WSPort);
  DialChecks checks;
  std::optional<Error> distrust;
  checks.peerTrusted = [&](std::uint16_t localPort) -> Status {
    Status held = checkPeerHeldBy(port, localPort, pid, env_);
    if (!held) distrust = held.error();
    return held;
  };
  // Quiet: the front end hears of the link through Link.
  auto conn = dialWSWith(fmt::format("ws://127.0.0.1:{}", port),
                         DialPolicy{1, std::chrono::milliseconds(0)}, checks, env_, &close_.stop());
  if (!conn) {
    if (distrust) return {Got::kDistrusted, std::move(distrust)};
    return {Got::kDialFailed, std::move(conn).error()};
  }
  std::unique_ptr<WsConnection> old;
  std::lock_guard lock(linkMu_);
  if (close_.Closing()) {
    (*conn)->Close();
    return {Got::kClose};
  }
  old = std::exchange(ws_, std::move(*conn));
  return {Got::kDialled};
}

bool Instance::requeryAddress() {
  // Messages that waited while the link was down come before the answer.
  Result<std::string> asked = querySelfAddress(*ws_, [this](std::string frame) {
    const bool message = handleReceivedFrame(receiveContext(), std::move(frame));
    if (close_.Closing()) return FrameTaken::kEnd;
    return message ? FrameTaken::kMessage : FrameTaken::kNotMessage;
  });
  if (close_.Closing()) return false;  // errors go unsaid once closing
  if (!asked) {
    hooks_.errorf(std::move(asked).error());
    return true;  // receiving goes on
  }
  std::string addr = std::move(*asked);
  if (addr.empty()) return true;
  std::string old;
  {
    std::lock_guard lock(addrMu_);
    old = std::exchange(selfAddr_, addr);
  }
  if (old == addr) return true;
  noteAddress(old, addr);
  hooks_.Emit(event::Address{addr});
  return true;
}

void Instance::noteAddress(const std::string& old, const std::string& addr) {
  const std::string stateDir = receiveStateDir(cfg_.KeyFile);
  std::string previous = old;
  if (previous.empty()) {
    Result<std::string> last = readLastAddress(stateDir, env_);
    if (!last) {
      // Not written over either: the next run may still read it.
      hooks_.errorf(Error::Wrap("the last run's inbox address could not be compared",
                                std::move(last).error()));
      return;
    }
    if (*last == addr) return;
    previous = std::move(*last);
  }
  if (!previous.empty()) hooks_.Emit(event::AddressChanged{previous, addr, !old.empty()});
  if (Status kept = keepLastAddress(stateDir, addr, env_); !kept) {
    hooks_.errorf(Error::Wrap("keep the inbox address for the next run", std::move(kept).error()));
  }
}

}  // namespace quorvel::reader
