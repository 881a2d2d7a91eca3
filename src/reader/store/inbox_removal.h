// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting a submission's files from the inbox directory. The directory is
// opened once and every name is removed relative to it, as the entry itself:
// a link that a sender or anyone else put in place of a file goes as a link
// and its target stays, a directory is refused, and no name leads out of the
// inbox.
//
// Thread safety: plain functions; no state.
#pragma once

#include <string>
#include <vector>

#include "common/env.h"
#include "common/error.h"

namespace quorvel::reader {

struct RemovedFiles {
  std::vector<std::string> removed;  // gone now, also those that were gone already
  std::vector<Error> failed;         // each names its file and says why
};

// Removes the entries `names` of `inboxDir`. Each name must be a single
// entry name; anything else fails for that name alone. The directory is
// opened and each entry removed through `env`.
RemovedFiles removeInboxFiles(const std::string& inboxDir, const std::vector<std::string>& names,
                              Env& env = Env::Default());

}  // namespace quorvel::reader
