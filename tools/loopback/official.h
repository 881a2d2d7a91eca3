// SPDX-License-Identifier: GPL-3.0-or-later
// The official client's mode (QUORVEL_LOOPBACK_OFFICIAL=1): at init and at
// run, what the official nym-client does that its confinement must allow,
// each done for real so that a policy that forbids it stops the start:
// its config file read, SQLite stores in WAL mode in data/, a sort that
// spills to a temporary file, the TLS roots read, a name looked up, and
// worker threads sized from the CPU count and the control group's limit.
// Where the official client would go on quietly with less (a CPU limit it
// cannot read), this mode fails, so that tests see it.
#pragma once

#include <memory>
#include <string>

#include "common/error.h"

namespace quorvel::loopback {

// The open stores; the official client keeps them open while it runs.
class OfficialState {
 public:
  virtual ~OfficialState() = default;
  // One line of what was done, for standard error.
  virtual const std::string& Summary() const = 0;
};

// Does all of the above in `clientDir` (<home>/.nym/clients/<id>).
Result<std::unique_ptr<OfficialState>> BehaveAsOfficial(const std::string& clientDir);

}  // namespace quorvel::loopback
