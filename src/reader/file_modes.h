// SPDX-License-Identifier: GPL-3.0-or-later
// The modes of the reader's files: what others on the machine could read
// or replace. The key and the submissions are the user's alone.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::reader {

// A warning for each of these the reader finds: group or other bits on the
// key file or on its directory (someone else could read the key, or list
// and replace it), and a directory above them that others may write to and
// that is not sticky (someone else could move the key's directory aside).
std::vector<std::string> keyModeWarnings(const std::string& keyFile);

// A warning when the inbox directory `dir` has group or other bits: the
// submissions would be open to other users.
std::vector<std::string> inboxModeWarnings(const std::string& dir);

// Takes the group and other bits off the directory `dir`, which the reader
// owns: mode 0700.
Status tightenDir(const std::string& dir);

}  // namespace quorvel::reader
