// SPDX-License-Identifier: GPL-3.0-or-later
// What the nym-client child may reach: its state, the system read-only, its
// own program, its WebSocket port to bind and the internet to connect to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/confine/confine.h"

namespace quorvel::reader {

// What any of the reader's confined processes reads of the system: the
// libraries (but no directory of programs), the settings, the certificates
// and time zones, the processor count, the random devices.
std::vector<std::filesystem::path> systemReadOnly();

// The paths nym-client writes, made (mode 0700) when missing, since a path
// must exist to be given a rule: its state directory <home>/.nym, where
// <home> is `nymHome`, or NYM_HOME_DIR, else HOME, of the reader when it is
// empty; and the loopback stand-in's mailbox root, which stands in for the
// network. Also /dev/null.
std::vector<std::filesystem::path> nymClientWrites(const std::string& nymHome);

// nym-client's program and the dynamic loader it names.
std::vector<std::filesystem::path> nymClientExecutes(const std::string& binPath);

// The confinement of the nym-client at `binPath`, serving `wsPort` with
// `nymHome` as above, writing also its temporary directory `tmpDir` when
// one is given. `maxAbi` caps the Landlock ABI.
confine::Policy nymClientPolicy(const std::string& binPath, std::int64_t wsPort,
                                const std::string& nymHome, int maxAbi,
                                const std::string& tmpDir = "");

}  // namespace quorvel::reader
