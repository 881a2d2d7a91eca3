// SPDX-License-Identifier: GPL-3.0-or-later
// Metadata removal with mat2, always on a private copy: the file in the
// inbox is read, never changed. mat2 decides by a file's extension, and a
// format it does not know is reported, not copied silently.
//
// Thread safety: plain functions; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

struct MetadataReport {
  bool supported = false;           // mat2 can clean this format
  std::vector<std::string> fields;  // "Author: Jane", as mat2 -s lists them
  std::string problem;              // why it cannot be cleaned, when not supported
};

// What mat2 at `mat2` finds in `file` (mat2 -s). Fails when mat2 cannot run.
Result<MetadataReport> ShowMetadata(const std::string& mat2, const std::string& file);

// A cleaned copy of `file`, made in the private directory `workDir` under
// `name` (which keeps the extension mat2 needs). Returns the copy's path;
// fails with mat2's last line when it cannot clean the file.
Result<std::string> CleanCopy(const std::string& mat2, const std::string& file,
                              const std::string& workDir, const std::string& name);

// mat2 at `mat2` (a path or a name in PATH), or an error that says how to
// install it.
Result<std::string> FindMat2(const std::string& mat2);

}  // namespace quorvel::desk
