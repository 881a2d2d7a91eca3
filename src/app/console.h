// The console front end: prints the reader's events on the terminal and shuts
// the reader down on the first SIGINT or SIGTERM.
#pragma once

#include "common/error.h"
#include "reader/config.h"

namespace quorvel::app {

// The five console hooks. Each message reaches its stream in one unbuffered
// write, so lines of the main thread and the receive task do not mix.
reader::Hooks consoleHooks();

// Runs the reader until a shutdown signal, then closes it. Returns the error
// of a failed start, for the entry to report; nothing is closed then.
Status runCLI(const reader::Config& cfg);

}  // namespace quorvel::app
