// SPDX-License-Identifier: GPL-3.0-or-later
// Metadata removal with mat2, always on a private copy: the file in the
// inbox is read, never changed. mat2 decides by a file's extension, and a
// format it does not know is reported, not copied silently.
//
// mat2 parses the documents itself (PDF, images, office files), and the
// mat2 of Debian 12 runs exiftool and ffmpeg unconfined too, so a
// booby-trapped document could take over mat2. Where bwrap works, mat2 therefore runs inside the
// same sandbox as a viewer, seeing only the one file and its work directory.
//
// Thread safety: plain functions; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

struct Mat2 {
  std::string program{};  // mat2's path
  std::string bwrap{};    // the sandbox's bwrap; empty when mat2 runs without one
};

struct MetadataReport {
  bool supported = false;             // mat2 can clean this format
  std::vector<std::string> fields{};  // "author: Jane", as mat2 -s lists them
  std::string problem{};              // why it cannot be cleaned, when not supported
};

// mat2 at `mat2` (a path or a name in PATH), inside bwrap at `bwrap` when
// that works here, or an error that says how to install mat2.
Result<Mat2> FindMat2(const std::string& mat2, const std::string& bwrap = "bwrap");

// What mat2 finds in `file` (mat2 -s). Fails when mat2 cannot run.
Result<MetadataReport> ShowMetadata(const Mat2& mat2, const std::string& file);

// A cleaned copy of `file`, made in the private directory `workDir` under
// `name` (which keeps the extension mat2 needs). Returns the copy's path;
// fails with mat2's last line when it cannot clean the file.
Result<std::string> CleanCopy(const Mat2& mat2, const std::string& file, const std::string& workDir,
                              const std::string& name);

}  // namespace quorvel::desk
