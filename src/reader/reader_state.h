// SPDX-License-Identifier: GPL-3.0-or-later
// What a receiving reader tells the readers that only view its inbox: the
// link's state, the inbox address, the public key, when it started and when
// it last stored a submission, and its confinement line. It is a small
// file beside the key, replaced as a whole, that any of the user's own
// processes may read without the key and without the reader's locks.
//
// The file never holds anything a sender wrote: no name, no preview, no
// text of a failure; only the reader's own words and numbers, and an
// address checked for its shape. A viewer may show all of it as it is.
//
// A reader that was killed leaves its file behind, so the file alone says
// nothing: it names the process that holds the key's directory, and is
// believed only while that process still holds the directory's lock. The
// lock is looked up in /proc/locks, never taken: a probe that took it, even
// for a moment, could make a reader starting at that moment find its
// directory in use.
//
// Thread safety: the functions keep no state; two writers of one file
// replace each other's whole file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/env.h"
#include "common/error.h"
#include "reader/config.h"

namespace quorvel::reader {

// The file's name in the key's directory.
inline constexpr std::string_view kReaderStateName = "reader-state";
// Larger files are not read: the reader's own never come near.
inline constexpr std::size_t kMaxReaderStateSize = 8192;

struct ReaderState {
  enum class Link { kStarting, kConnected, kReconnecting, kStopped };
  Link link = Link::kStarting;
  std::string address;       // the inbox address, or empty while unknown
  std::string publicKeyHex;  // 64 lower-case hex digits, or empty while unknown
  std::int64_t startedUnix = 0;
  std::int64_t lastArrivalUnix = 0;  // 0: nothing stored in this run
  std::string confinement;           // the reader's own confinement line
  pid_t holder = 0;                  // the process that holds the reader's directories
  std::string inbox;                 // the inbox directory in use

  bool operator==(const ReaderState&) const = default;
};

// "starting", "connected", "reconnecting", "stopped".
std::string_view linkName(ReaderState::Link link);

// Where the state of the reader of the key at `keyFile` (a resolved path)
// is kept: beside the key.
std::string readerStatePath(const std::string& keyFile);

// Replaces the state file of `keyFile` with `state` as a whole: a
// temporary in the same directory (mode 0600), made durable and renamed
// over the file; a link in its place is replaced, never followed. Refuses
// a state that would not read back (an address not in its shape, a public
// key not in hex, a holder of 0). Every call goes through `env`.
Status writeReaderState(const std::string& keyFile, const ReaderState& state,
                        Env& env = Env::Default());

// The state of the reader that receives on `keyFile` now: nullopt when
// there is no file, or its holder no longer holds the key's directory (the
// reader ended or was killed). A file that is not a regular file, is larger
// than kMaxReaderStateSize or does not parse fails; a caller that only
// asks whether a reader receives takes that as "none". Reads /proc/locks
// and the file through `env`.
Result<std::optional<ReaderState>> readLiveReaderState(const std::string& keyFile,
                                                       Env& env = Env::Default());

// The state file of `keyFile` as it is, whether or not its holder still
// holds anything; nullopt when there is none. Fails as readLiveReaderState.
Result<std::optional<ReaderState>> readReaderState(const std::string& keyFile,
                                                   Env& env = Env::Default());

// Removes the state file of `keyFile`; a missing file is no failure.
Status removeReaderState(const std::string& keyFile, Env& env = Env::Default());

// The process, other than this one, that holds the flock of the directory
// at `dir`; nullopt when none does or `dir` does not exist. Looked up in
// /proc/locks through `env`; the lock is not taken.
Result<std::optional<pid_t>> directoryHolder(const std::string& dir, Env& env = Env::Default());

// The process, other than this one, that holds one of the directories a
// reader with the resolved settings `cfg` would lock (data directory, key
// directory, inbox); nullopt when none is held. The locks are not taken.
Result<std::optional<pid_t>> receivingHolder(const Config& cfg, Env& env = Env::Default());

// Whether another process receives on one of the directories of the
// resolved `cfg`; a failure to tell counts as "no". A receive side this
// process started is another process, and counts.
bool someoneReceives(const Config& cfg, Env& env = Env::Default());

}  // namespace quorvel::reader
