// The desktop window front end.
#pragma once

#include "reader/config.h"

namespace quorvel::app {

// Starts a reader behind one desktop window and runs the event loop until the
// user closes the window, which also closes the reader. Call once, on the
// main thread; the window appears only after the start has ended, whatever
// its outcome.
void runGUI(const reader::Config& cfg);

}  // namespace quorvel::app
