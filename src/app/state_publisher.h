// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the receiving reader's state file (reader/reader_state.h) current
// from the events its front end sees: the console and the window put it
// between the receive side and their own sink.
//
// What it takes from the events is the reader's own: the link's state, the
// address (in its shape), the time of each stored submission and the
// confinement line; never a name, a preview or a failure's text. Arrivals
// are written once per second of wall time at most: the file keeps whole
// seconds, so a burst rewrites it only when the second changes.
//
// Thread safety: every call may come from any thread; the state is kept
// under a mutex, and the file is written under it, so that writes keep the
// order of the events.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "common/env.h"
#include "common/error.h"
#include "reader/hooks.h"

namespace quorvel::app {

class StatePublisher {
 public:
  explicit StatePublisher(Env& env = Env::Default());

  // Hooks that keep the state from every event and pass it on to `inner`.
  // A write that fails is reported once to `inner` as a failure; receiving
  // goes on.
  reader::Hooks Tee(reader::Hooks inner);

  // The reader stands: the process `holder` holds its directories, for the
  // key at `keyFile` and the inbox `inbox` (resolved paths). Writes the
  // state; events before it are kept and written with it.
  Status Started(const std::string& keyFile, const std::string& inbox, pid_t holder,
                 const std::string& publicKeyHex);

  // Receiving ended: marks the file stopped unless it ended so already or
  // another reader has written its own since.
  Status Stopped();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quorvel::app
