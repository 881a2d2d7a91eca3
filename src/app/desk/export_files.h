// SPDX-License-Identifier: GPL-3.0-or-later
// Copies that leave the reader's hands: never over an existing file, never
// half-written under the final name, and nothing left behind on failure.
//
// Thread safety: plain functions; safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

// Called with the bytes copied so far, after each block.
using CopyProgress = std::function<void(std::uint64_t)>;

// Copies `from` to the new file `to` (mode 0600, flushed); fails with
// EEXIST rather than replace anything, and removes a partial copy.
Status CopyFile(const std::string& from, const std::string& to, const CopyProgress& progress = {});

// Copies `from` into `destDir` as `name`, or, when that name is taken,
// "stem (2).ext", "stem (3).ext" and so on. A name that the destination's
// file system refuses (vfat: "*/:<>?\|, control characters) is tried once
// more with those characters replaced by '_'. Returns the name used.
Result<std::string> CopyNoOverwrite(const std::string& from, const std::string& destDir,
                                    const std::string& name, const CopyProgress& progress = {});

// The files of a submission, as names in `dir`: its text, the whole-text
// files kept beside it ("<stem>.complete.txt", "<stem>.complete-<n>.txt")
// and its attachments.
std::vector<std::string> SubmissionFiles(const std::string& dir, const std::string& text,
                                         const std::vector<std::string>& attachments);

// A new directory of mode 0700 below $XDG_RUNTIME_DIR, or $TMPDIR, or /tmp.
Result<std::string> MakePrivateDir(const std::string& prefix);

}  // namespace quorvel::desk
