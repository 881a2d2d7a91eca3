// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop window front end.
#pragma once

#include "reader/config.h"

namespace quorvel::app {

struct WindowOptions {
  bool notify = true;  // desktop notifications when a submission arrives unseen
};

// Starts a reader behind one desktop window and runs the event loop until the
// user closes the window or a SIGINT, SIGTERM or SIGHUP arrives; either
// closes the reader and waits for its receive loop. Call once, on the main
// thread; the window appears only after the start has ended, whatever its
// outcome. Returns the exit status: 1 when receiving stopped for good and
// was not started again with "Try again", else 0.
int runGUI(const reader::Config& cfg, const WindowOptions& options);
// The same, as the program's entry calls it.
inline int runWindow(const reader::Config& cfg, bool notify) {
  return runGUI(cfg, {.notify = notify});
}

}  // namespace quorvel::app
