// SPDX-License-Identifier: GPL-3.0-or-later
// What a reader that must end at once still owes: its nym-client killed and
// the directory it was copied to removed. The child and the extraction
// register themselves here while they exist, and the receive side calls
// EmergencyCleanup when its front end has gone without asking it to close
// (a second stop signal ended the front end, or it was killed). One child
// and one extraction per process.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorvel::reader {

// Kills the registered child and removes the registered extraction
// directory. Async-signal-safe, for a handler that is about to end the
// process.
void EmergencyCleanup() noexcept;

void registerChild(pid_t pid);
// Forgets `pid` if it is the one registered: once reaped, its pid may be
// reused, and no handler may kill it then.
void unregisterChild(pid_t pid);
// The extraction directory and the one executable inside it.
void registerExtraction(const std::string& binPath, const std::string& tmpDir);
// Forgets `tmpDir` if it is the one registered.
void unregisterExtraction(const std::string& tmpDir);

}  // namespace quorvel::reader
