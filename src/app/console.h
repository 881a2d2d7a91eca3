// SPDX-License-Identifier: GPL-3.0-or-later
// The console front end: prints the reader's events on the terminal and shuts
// the reader down on the first SIGINT, SIGTERM or SIGHUP.
#pragma once

#include "common/error.h"
#include "reader/config.h"
#include "reader/hooks.h"

namespace quorvel::app {

struct ConsoleOptions {
  // For a service, whose output goes to a journal that outlives the inbox:
  // no preview and no name or path a sender chose. A submission is one line
  // with its number of attachments; errors keep their cause without the
  // sender's names.
  bool quiet = false;
};

// The console hooks. Each message reaches its stream in one unbuffered
// write, so lines of the main thread and the receive task do not mix.
reader::Hooks consoleHooks(const ConsoleOptions& options = {});

// Runs the reader until a stop signal, or until it stops receiving for
// good, then closes it and waits for its receive task. Returns the exit
// status: 0 after a stop signal (also one during the start), 1 when
// receiving stopped (already reported); or the error of a failed start, for
// the entry to report, when nothing was started.
Result<int> runCLI(const reader::Config& cfg, const ConsoleOptions& options = {});

}  // namespace quorvel::app
