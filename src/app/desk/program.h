// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a helper program (bwrap, mat2) with an argument vector, never
// through a shell, and collects what it prints, within a deadline.
//
// Thread safety: plain functions; safe from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/error.h"

namespace quorvel::desk {

struct ProgramOptions {
  // The program's whole environment; ProgramEnv of this process's own when
  // nullopt.
  std::optional<std::vector<std::string>> env{};
  // How long the program may run; without limit when zero.
  std::chrono::milliseconds deadline{0};
  // A stop asked for here ends the program as its deadline would.
  std::stop_token stop{};
};

struct ProgramResult {
  int status = -1;        // exit status, or 128 + signal number
  std::string output;     // standard output and standard error, interleaved, capped
  bool timedOut = false;  // killed at its deadline
  bool stopped = false;   // killed, or never started, because a stop was asked for
};

// The entries of `env` that a helper program gets: the search path, the
// home directory, the language and locale, the time zone and TMPDIR.
// Nothing that names a socket, an agent or a display.
std::vector<std::string> ProgramEnv(const std::vector<std::string>& env);

// Runs argv[0] (a path, or a name looked up in PATH) with `argv`, and waits
// for it. Descriptors other than the standard three are closed in the child,
// so that nothing the reader holds open (the inbox's lock, a stored file)
// reaches the program; its standard input is /dev/null.
//
// The program runs in a session, and so a process group, of its own: no
// controlling terminal. At its deadline, or when
// a stop is asked for, the whole group is killed (SIGKILL) and the program
// reaped, so that a helper it started (exiftool, ffmpeg) cannot outlive it.
// Whatever is left of the group when the program ends on its own is killed
// too. Output that a process outside the group still holds open is read for
// a short while after the end, then left. Fails only when the program
// cannot be started.
Result<ProgramResult> RunProgram(const std::vector<std::string>& argv,
                                 const ProgramOptions& options = {});

// The executable that `name` names: itself when it holds a '/', otherwise
// the first match in the colon-separated `path`. Empty when there is none.
std::string FindProgram(const std::string& name, const std::string& path);

// FindProgram with the process's PATH (or /usr/bin:/bin without one).
std::string FindInPath(const std::string& name);

// The last non-empty line of `output`, for an error message.
std::string LastLine(const std::string& output);

}  // namespace quorvel::desk
