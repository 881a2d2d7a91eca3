// SPDX-License-Identifier: GPL-3.0-or-later
// A file shared by processes that replace it whole: its lock is on the file
// itself, so a writer that renames a new file over it leaves a waiting
// process holding the old one.
#pragma once

#include <string>

#include "common/env.h"
#include "common/error.h"
#include "common/unique_fd.h"

namespace quorvel {

// Opens `file` with `flags` (never following a link) and waits for its
// exclusive lock, through `env`. When the file was replaced or removed
// meanwhile, opens it again, so that the lock held is always that of the
// file now at the name. Without O_CREAT in `flags`, a missing file fails
// with ENOENT.
Result<fs::UniqueFd> openLockedFile(Env& env, const std::string& file, int flags);

}  // namespace quorvel
