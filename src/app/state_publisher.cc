// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state_publisher.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "nym/address.h"
#include "reader/reader_state.h"

namespace quorvel::app {

namespace {

using Link = reader::ReaderState::Link;

constexpr std::string_view kConfinementPrefix = "confinement: ";
constexpr std::size_t kMaxConfinement = 1024;

Link linkOf(reader::LinkState s) {
  switch (s) {
    case reader::LinkState::kConnected:
      return Link::kConnected;
    case reader::LinkState::kReconnecting:
      return Link::kReconnecting;
    case reader::LinkState::kStopped:
      return Link::kStopped;
  }
  return Link::kStopped;
}

// The start's line on confinement, as the reader wrote it; nothing else of
// the log, which may carry names a sender chose.
bool isConfinementLine(std::string_view line) {
  return line.starts_with(kConfinementPrefix) && line.size() <= kMaxConfinement &&
         std::ranges::none_of(line, [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return u < 0x20 || u == 0x7f;
         });
}

}  // namespace

struct StatePublisher::Shared {
  explicit Shared(Env& e) : env(e) {}

  Env& env;
  std::mutex mu;
  reader::ReaderState state;  // under mu
  std::string keyFile;        // under mu; empty until Started
  bool failureTold = false;   // under mu

  std::int64_t nowUnix() const {
    return std::chrono::duration_cast<std::chrono::seconds>(env.wallNow().time_since_epoch())
        .count();
  }

  // Under mu.
  Status write() {
    if (keyFile.empty()) return {};
    return reader::writeReaderState(keyFile, state, env);
  }

  // Keeps what `e` says of the reader's state; true when the file is to be
  // written again. Under mu.
  bool take(const reader::Event& e) {
    namespace event = reader::event;
    return std::visit(reader::Overload{
                          [&](const event::Log& l) {
                            if (!isConfinementLine(l.line) || l.line == state.confinement)
                              return false;
                            state.confinement = l.line;
                            return true;
                          },
                          [&](const event::Address& a) {
                            if (!nym::IsAddressShape(a.address) || a.address == state.address)
                              return false;
                            state.address = a.address;
                            return true;
                          },
                          [&](const event::Link& l) {
                            const Link link = linkOf(l.state);
                            if (link == state.link) return false;
                            state.link = link;
                            return true;
                          },
                          [&](const event::Stored&) {
                            const std::int64_t now = nowUnix();
                            if (now == state.lastArrivalUnix) return false;
                            state.lastArrivalUnix = now;
                            return true;
                          },
                          [](const auto&) { return false; },
                      },
                      e);
  }
};

StatePublisher::StatePublisher(Env& env) : shared_(std::make_shared<Shared>(env)) {}

reader::Hooks StatePublisher::Tee(reader::Hooks inner) {
  return reader::Hooks{[shared = shared_, inner = std::move(inner)](const reader::Event& e) {
    std::optional<Error> failed;
    {
      std::lock_guard lock(shared->mu);
      if (shared->take(e)) {
        if (Status written = shared->write(); !written && !shared->failureTold) {
          shared->failureTold = true;
          failed = std::move(written).error();
        }
      }
    }
    inner.Emit(e);
    if (failed) inner.errorf(*failed);
  }};
}

Status StatePublisher::Started(const std::string& keyFile, const std::string& inbox, pid_t holder,
                               const std::string& publicKeyHex) {
  std::lock_guard lock(shared_->mu);
  shared_->keyFile = keyFile;
  reader::ReaderState& s = shared_->state;
  s.inbox = inbox;
  s.holder = holder;
  s.publicKeyHex = publicKeyHex;
  s.startedUnix = shared_->nowUnix();
  // The start ends with a connection; a loss since is reported after it.
  if (s.link == Link::kStarting) s.link = Link::kConnected;
  return shared_->write();
}

Status StatePublisher::Stopped() {
  std::lock_guard lock(shared_->mu);
  reader::ReaderState& s = shared_->state;
  if (shared_->keyFile.empty() || s.link == Link::kStopped) return {};
  s.link = Link::kStopped;
  // The receive side has let go of the directories: a reader that waited
  // for them may have written its own state already.
  Result<std::optional<reader::ReaderState>> there =
      reader::readReaderState(shared_->keyFile, shared_->env);
  if (there && *there && (*there)->holder != s.holder) return {};
  return shared_->write();
}

}  // namespace quorvel::app
