// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a helper program (bwrap, mat2) with an argument vector, never
// through a shell, and collects what it prints.
//
// Thread safety: plain functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

struct ProgramResult {
  int status = -1;     // exit status, or 128 + signal number
  std::string output;  // standard output and standard error, interleaved, capped
};

// Runs argv[0] (a path, or a name looked up in PATH) with `argv`, and
// `env` as its environment (the caller's when nullopt); waits for it.
// Descriptors other than the standard three are closed in the child, so
// that nothing the reader holds open (the inbox's lock, a stored file)
// reaches the program. Fails only when the program cannot be started.
Result<ProgramResult> RunProgram(const std::vector<std::string>& argv,
                                 const std::optional<std::vector<std::string>>& env = {});

// The executable that `name` names: itself when it holds a '/', otherwise
// the first match in the colon-separated `path`. Empty when there is none.
std::string FindProgram(const std::string& name, const std::string& path);

// FindProgram with the process's PATH (or /usr/bin:/bin without one).
std::string FindInPath(const std::string& name);

// The last non-empty line of `output`, for an error message.
std::string LastLine(const std::string& output);

}  // namespace quorvel::desk
