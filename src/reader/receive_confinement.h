// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader's receive side may reach once it has started: the code
// that reads frames from nym-client, decrypts them and writes submissions.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/config.h"
#include "reader/confine/confine.h"
#include "reader/link/client_process.h"

namespace quorvel::reader {

// The receive side's own directory, beside the key file: the inbox index
// and the last address. The key's directory itself also holds the key and
// the window's state (read marks, the desktop's settings with -data-dir),
// which a compromised receive side must not be able to change; and the key
// may sit in a directory as wide as the home directory.
inline constexpr std::string_view kReceiveDirName = "quorvel-receive";
std::string receiveStateDir(const std::string& keyFile);

// Makes the receive side's directory for the key at `keyFile` (mode 0700)
// when the key's directory exists, and moves into it the index and last
// address an older version kept beside the key, each once: a file already
// in the new place is left as it is, and so is the old one. For the
// unconfined front end, before the receive side starts. Fails when the
// directory cannot be made or is not a directory of its own (a link, say).
Status prepareReceiveStateDir(const std::string& keyFile);

// Writes only the inbox, its own directory, the extraction directory (and
// removes it from $TMPDIR at the end) and what nym-client writes; executes
// only nym-client; binds only nym-client's port. A nym-client started again
// inherits these limits beneath its own, so they leave it what it needs:
// its state, its port and the internet, which is why connecting is not
// limited to nym-client's port. The key file was read before and is not
// reachable.
confine::Policy receiveSidePolicy(const Config& cfg, const ExtractedClient& client);

// Takes the Landlock ABI cap and the layers `cfg` leaves out into `p`.
void confineAsSet(confine::Policy& p, const Config& cfg);

// What the confinement of the receive side and nym-client will lack on this
// kernel with `cfg`, as Report::Weakness: empty when it is full. For the
// front end, which warns, or refuses with -require-confinement.
std::string expectedWeakness(const Config& cfg);

// The start's refusal under -require-confinement, `weakness` being what
// the confinement lacks.
Error confinementRefused(const std::string& weakness);

}  // namespace quorvel::reader
