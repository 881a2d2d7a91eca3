// SPDX-License-Identifier: GPL-3.0-or-later
// Metadata removal with mat2, always on a private copy: the file in the
// inbox is read, never changed. mat2 decides by a file's extension, and a
// format it does not know is reported, not copied silently.
//
// mat2 parses the documents itself (PDF, images, office files), and the
// mat2 of Debian 12 runs exiftool and ffmpeg unconfined too, so a
// booby-trapped document could take over mat2. Where bwrap works, mat2 therefore runs inside the
// same sandbox as a viewer, seeing only the one file and its work directory; where it does not,
// the caller must have the user's consent before mat2 reads a file. A mat2 that hangs is killed,
// with what it started, at a deadline.
//
// Thread safety: plain functions; safe from any thread.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

// How long mat2 may take on a small file before it is stopped.
inline constexpr std::chrono::seconds kMat2Deadline{60};

struct Mat2 {
  std::string program{};  // mat2's path
  std::string bwrap{};    // the sandbox's bwrap; empty when mat2 runs without one
  // How long mat2 may take on a file, with a second more for every 4 MiB of
  // it. At the end of that time mat2 and everything it started are killed.
  std::chrono::seconds deadline = kMat2Deadline;
};

struct MetadataReport {
  bool supported = false;             // mat2 can clean this format
  std::vector<std::string> fields{};  // "author: Jane", as mat2 -s lists them
  std::string problem{};              // why it cannot be cleaned, when not supported
};

// mat2 at `mat2` (a path or a name in PATH), inside bwrap at `bwrap` when
// that works here, or an error that says how to install mat2.
Result<Mat2> FindMat2(const std::string& mat2, const std::string& bwrap = "bwrap");

// What mat2 finds in `file` (mat2 -s). A mat2 that does not finish in time
// leaves the file not supported, and says so as its problem. Fails when mat2
// cannot run, or when `stop` ended it.
Result<MetadataReport> ShowMetadata(const Mat2& mat2, const std::string& file,
                                    std::stop_token stop = {});

// A cleaned copy of `file`, made in the private directory `workDir` under
// `name` (which keeps the extension mat2 needs). Returns the copy's path;
// fails with mat2's last line when it cannot clean the file, and says so
// when mat2 did not finish in time or `stop` ended it.
Result<std::string> CleanCopy(const Mat2& mat2, const std::string& file, const std::string& workDir,
                              const std::string& name, std::stop_token stop = {});

}  // namespace quorvel::desk
