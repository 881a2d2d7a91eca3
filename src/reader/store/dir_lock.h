// SPDX-License-Identifier: GPL-3.0-or-later
// One reader per directory. A second reader on the same inbox would remove
// the first one's temporary files at its start and lose the submission
// being stored; on the same data directory it would run a second nym-client
// with the same identity.
//
// The lock is an exclusive flock on the directory itself, so no lock file is
// ever left behind, and the kernel drops it when the reader ends, however it
// ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/error.h"
#include "common/unique_fd.h"

namespace quorvel::reader {

// Locks `dir` for this process. Fails with "<what> <dir> is in use by another
// quorvel-reader" when another reader holds it; touches nothing in `dir`.
// The directory is opened and locked through `env`.
Result<fs::UniqueFd> lockDirectory(const std::string& dir, const std::string& what,
                                   Env& env = Env::Default());

// Creates the data directory `dataDir` (mode 0700) unless it exists, but
// never a chain of missing parents: a data directory on a drive that is not
// mounted must not turn into a new key and identity on the host's disk.
// The directory is looked at and made through `env`.
Status makeDataDir(const std::string& dataDir, Env& env = Env::Default());

// The locks a running reader holds.
using DirLocks = std::vector<fs::UniqueFd>;

// Locks the data directory and the key's directory (each when one is given)
// and the inbox directory, which must all exist; one lock for a directory
// that is more than one of them. The key's directory also holds nym-client's
// identity when there is no data directory: one reader per key, whatever
// the inbox. Each directory is opened, looked at and locked through `env`.
Result<DirLocks> lockReaderDirectories(const std::string& dataDir, const std::string& outDir,
                                       const std::string& keyDir = "", Env& env = Env::Default());

// How lockReaderDirectories waits for another reader to let go.
struct HeldWait {
  // Told once, with the "... is in use by another quorvel-reader" failure
  // of the first try.
  std::function<void(const Error&)> onHeld;
  // Waits about `pause` before the next try; false when the wait is to
  // end (a stop).
  std::function<bool(std::chrono::milliseconds pause)> wait;
  std::chrono::milliseconds pause{500};
};

// lockReaderDirectories that waits while another reader holds one of the
// directories, and takes them all once it has let go; a stop fails as the
// last try failed, prefixed with "stopped while waiting". It holds none of
// them while it waits, and takes them in the order of their device and
// inode numbers: two readers whose sets overlap neither deadlock nor keep
// each other out.
Result<DirLocks> lockReaderDirectories(const std::string& dataDir, const std::string& outDir,
                                       const std::string& keyDir, Env& env, const HeldWait& held);

}  // namespace quorvel::reader
