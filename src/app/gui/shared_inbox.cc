// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/shared_inbox.h"

#include <optional>

#include <QDateTime>

#include "app/gui/shown_time.h"
#include "common/path.h"
#include "reader/reader_state.h"
#include "reader/receive_confinement.h"

namespace quorvel::app {
namespace {

// Zero or a negative time counts as unset and gives an empty string, so a reader with no arrival
// yet shows no time rather than the epoch.
std::string localTime(std::int64_t unixSeconds) {
  if (unixSeconds <= 0) return {};
  return MinuteTime(QDateTime::fromSecsSinceEpoch(unixSeconds)).toStdString();
}

BackgroundReader shownState(const reader::ReaderState& state) {
  // Copies the published state into what the window shows, with both unix times turned into local
  // times to the minute.
  BackgroundReader out{
      .address = state.address,
      .publicKeyHex = state.publicKeyHex,
      .since = localTime(state.startedUnix),
      .lastArrival = localTime(state.lastArrivalUnix),
      .confinement = state.confinement,
      .pid = state.holder,
  };
  switch (state.link) {
    // A reader still starting has no link yet: it is marked as starting and shown with the
    // reconnecting link state.
    case reader::ReaderState::Link::kStarting:
      out.starting = true;
      out.link = reader::LinkState::kReconnecting;
      break;
    case reader::ReaderState::Link::kConnected:
      out.link = reader::LinkState::kConnected;
      break;
    case reader::ReaderState::Link::kReconnecting:
      out.link = reader::LinkState::kReconnecting;
      break;
    case reader::ReaderState::Link::kStopped:
      out.link = reader::LinkState::kStopped;
      break;
  }
  return out;
}

}  // namespace

// The two lambdas run later, when the window asks; they hold `env` by reference, so `env` must
// outlive the returned value.
SharedInbox sharedInbox(const reader::Config& cfg, Env& env) {
  return SharedInbox{
      .outDir = cfg.OutDir,
      .stateDir = path::Dir(cfg.KeyFile),
      .indexDir = reader::receiveStateDir(cfg.KeyFile),
      .heldByAnother = [cfg, &env] { return reader::someoneReceives(cfg, env); },
      .readState = [keyFile = cfg.KeyFile, &env]() -> std::optional<BackgroundReader> {
        // A state that cannot be read says nothing of a reader: as none.
        Result<std::optional<reader::ReaderState>> state =
            reader::readLiveReaderState(keyFile, env);
        // A failed read and a read that found no live reader both give nullopt; only a state that
        // is present is converted.
        if (!state || !*state) return std::nullopt;
        return shownState(**state);
      },
      .env = &env,
  };
}

}  // namespace quorvel::app
