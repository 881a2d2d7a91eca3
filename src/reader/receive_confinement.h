// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader's receive side may reach once it has started: the code
// that reads frames from nym-client, decrypts them and writes submissions.
#pragma once

#include "reader/config.h"
#include "reader/confine/confine.h"
#include "reader/link/client_process.h"

namespace quorvel::reader {

// Writes only the inbox, the key's directory, the extraction directory (and
// removes it from $TMPDIR at the end) and what nym-client writes; executes
// only nym-client; binds only nym-client's port. A nym-client started again
// inherits these limits beneath its own, so they leave it what it needs:
// its state, its port and the internet, which is why connecting is not
// limited to nym-client's port.
confine::Policy receiveSidePolicy(const Config& cfg, const ExtractedClient& client);

}  // namespace quorvel::reader
