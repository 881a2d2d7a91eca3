// SPDX-License-Identifier: GPL-3.0-or-later
// Test switches of the loopback client, read from the environment (which
// the reader passes on to its child). See README.md.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/error.h"

namespace quorvel::loopback {

struct Settings {
  // QUORVEL_LOOPBACK_PORT_DELAY_MS: open the port this long after start.
  std::chrono::milliseconds portDelay{0};
  // QUORVEL_LOOPBACK_FORM=json: deliver {"type":"received",...} text frames.
  bool json = false;
  // QUORVEL_LOOPBACK_SENDER_TAG=1: every message carries a sender tag.
  bool senderTag = false;
  // QUORVEL_LOOPBACK_FRAGMENT_BYTES: split each message over frames of at
  // most this many bytes; 0 sends one frame.
  std::size_t fragmentBytes = 0;
  // QUORVEL_LOOPBACK_CLOSE_AFTER: close the connection after this many
  // delivered messages; 0 never does.
  std::uint64_t closeAfter = 0;
  // QUORVEL_LOOPBACK_STALL_BYTES: send only this many bytes of a message's
  // frame, unfinished, and nothing more until the process ends (a client
  // that dies mid-message); 0 never stalls.
  std::size_t stallBytes = 0;
  // QUORVEL_LOOPBACK_STALLED_MARK: with stallBytes, the file created once
  // those bytes have gone out, so that a test knows the message is under way.
  std::string stalledMark;
  // QUORVEL_LOOPBACK_DROP_AFTER_ANSWER=1: close every connection right after
  // its first answer (a client that accepts and drops every connection).
  bool dropAfterAnswer = false;
  // QUORVEL_LOOPBACK_RUN_FAILS: "run" writes this line to stderr (nothing
  // when it is set empty) and exits with status 1 before opening its port,
  // as a client that cannot start.
  std::optional<std::string> runFails;
  // QUORVEL_LOOPBACK_INIT_FAILS: the same for "init", before it makes the
  // identity.
  std::optional<std::string> initFails;
  // QUORVEL_LOOPBACK_RUN_SIGNAL: "run" raises this signal before opening
  // its port (31, SIGSYS, as a seccomp filter kills); 0 never does.
  int runSignal = 0;
  // QUORVEL_LOOPBACK_OFFICIAL=1: behave as the official client where its
  // confinement can notice (see official.h).
  bool official = false;
};

Result<Settings> SettingsFromEnv();

}  // namespace quorvel::loopback
