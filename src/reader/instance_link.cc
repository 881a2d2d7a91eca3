// SPDX-License-Identifier: GPL-3.0-or-later
// The supervision of the link to nym-client: after the connection is lost,
// dial again with growing pauses, and start nym-client again when it ended.
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "common/path.h"
#include "reader/instance.h"
#include "reader/last_address.h"
#include "reader/link/port_holder.h"
#include "reader/link/start_guard.h"
#include "reader/link/ws_connection.h"

namespace quorvel::reader {
namespace {

// A child's sockets close a moment before its end can be seen: a connection
// lost with its nym-client is told apart by waiting this long.
constexpr auto kExitGrace = std::chrono::milliseconds(300);
constexpr auto kExitPoll = std::chrono::milliseconds(20);

}  // namespace

Result<bool> Instance::restoreLink(const Error& cause) {
  const LinkLimits& limits = cfg_.Link;
  Backoff backoff(limits.firstPause, limits.maxPause);
  std::optional<std::string> ended = childEnded(kExitGrace);
  if (closing_.load()) return false;
  if (!ended) hooks_.linkf(LinkState::kReconnecting, cause.message());
  std::string lastDistrust;
  for (;;) {
    if (closing_.load()) return false;
    if (!ended) ended = childEnded(std::chrono::milliseconds(0));
    if (ended) {
      if (!restarts_.Take(RestartBudget::Clock::now())) {
        std::string detail = fmt::format(
            "nym-client {}; it was started again {} times within {} and is not started again",
            *ended, limits.maxRestarts, describeWindow(limits.restartWindow));
        hooks_.linkf(LinkState::kStopped, detail);
        return Fail(std::move(detail));
      }
      hooks_.linkf(LinkState::kReconnecting,
                   fmt::format("nym-client {}; starting it again", *ended));
      auto restarted = restartChild();
      if (!restarted) {
        ended = fmt::format("could not be started ({})", restarted.error().message());
      } else if (!*restarted) {
        return false;
      } else {
        ended.reset();
        backoff.Reset();
      }
    }
    if (!ended) {
      auto dialed = redial();
      if (!dialed) {
        // Another program on the port is worth a word, once.
        if (dialed.error().message() != lastDistrust) hooks_.errorf(dialed.error());
        lastDistrust = dialed.error().message();
      } else if (*dialed) {
        hooks_.linkf(LinkState::kConnected);
        return requeryAddress();
      }
    }
    if (!pauseUnlessClosing(backoff.Next())) return false;
  }
}

std::optional<std::string> Instance::childEnded(std::chrono::milliseconds grace) {
  const auto until = std::chrono::steady_clock::now() + grace;
  std::unique_lock lock(linkMu_);
  for (;;) {
    if (closing_.load()) return std::nullopt;
    if (auto ended = nymCmd_.Ended()) return ended;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    linkCv_.wait_for(lock, kExitPoll, [this] { return closing_.load(); });
  }
}

Result<bool> Instance::restartChild() {
  std::lock_guard lock(linkMu_);
  if (closing_.load()) return false;
  untrackChild();
  nymCmd_.Kill();  // reaps the one that ended
  // Same executable, identity, port and environment as at the start.
  auto child = startNymClient(path::Join({nymBinDir_, "nym-client"}), cfg_.InboxID, cfg_.WSPort,
                              cfg_.DataDir);
  if (!child) return Fail(std::move(child).error());
  trackChild(child->pid());
  nymCmd_ = std::move(*child);
  return true;
}

Result<bool> Instance::redial() {
  pid_t pid;
  {
    std::lock_guard lock(linkMu_);
    pid = nymCmd_.pid();
  }
  const auto port = static_cast<std::uint16_t>(cfg_.WSPort);
  DialChecks checks;
  std::optional<Error> distrust;
  checks.listenerTrusted = [&]() -> Status {
    Status held = checkListenerHeldBy(port, pid);
    if (!held) distrust = held.error();
    return held;
  };
  // Quiet: the front end hears of the link through Link.
  auto conn = dialWSWith(fmt::format("ws://127.0.0.1:{}", port), Hooks{},
                         DialPolicy{1, std::chrono::milliseconds(0)}, checks);
  if (!conn) {
    if (distrust) return Fail(std::move(*distrust));
    return false;
  }
  std::unique_ptr<WsConnection> old;
  std::lock_guard lock(linkMu_);
  if (closing_.load()) {
    (*conn)->Close();
    return false;
  }
  old = std::exchange(ws_, std::move(*conn));
  return true;
}

bool Instance::requeryAddress() {
  // Messages that waited while the link was down come before the answer.
  std::string addr = querySelfAddress(*ws_, quietOnceClosing(), [this](std::string frame) {
    handleReceivedFrame(receiveContext(), std::move(frame));
  });
  if (closing_.load()) return false;
  if (addr.empty()) return true;  // reported; receiving goes on
  std::string old;
  {
    std::lock_guard lock(addrMu_);
    old = std::exchange(selfAddr_, addr);
  }
  if (old == addr) return true;
  if (!old.empty()) {
    hooks_.errorf(Error(fmt::format(
        "the inbox address has changed: sources must now use {}; {} no longer reaches this reader",
        addr, old)));
  }
  noteAddress(old, addr);
  if (hooks_.SelfAddress) hooks_.SelfAddress(addr);
  return true;
}

void Instance::noteAddress(const std::string& old, const std::string& addr) {
  const std::string stateDir = path::Dir(cfg_.KeyFile);
  std::string previous = old;
  if (previous.empty()) {
    Result<std::string> last = readLastAddress(stateDir);
    if (!last) {
      // Not written over either: the next run may still read it.
      hooks_.errorf(Error::Wrap("the last run's inbox address could not be compared",
                                std::move(last).error()));
      return;
    }
    if (*last == addr) return;
    previous = std::move(*last);
  }
  if (!previous.empty() && hooks_.AddressChanged) hooks_.AddressChanged(previous, addr);
  if (Status kept = keepLastAddress(stateDir, addr); !kept) {
    hooks_.errorf(Error::Wrap("keep the inbox address for the next run", std::move(kept).error()));
  }
}

bool Instance::pauseUnlessClosing(std::chrono::milliseconds pause) {
  std::unique_lock lock(linkMu_);
  return !linkCv_.wait_for(lock, pause, [this] { return closing_.load(); });
}

Hooks Instance::quietOnceClosing() const {
  Hooks quiet = hooks_;
  quiet.Error = [this](const quorvel::Error& err) {
    if (!closing_.load()) hooks_.errorf(err);
  };
  return quiet;
}

}  // namespace quorvel::reader
