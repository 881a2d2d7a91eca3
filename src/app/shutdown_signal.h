// SPDX-License-Identifier: GPL-3.0-or-later
// The console's shutdown signals: the first SIGINT, SIGTERM or SIGHUP (the
// terminal was closed) is delivered to
// a queue with room for one signal instead of ending the process, so that the
// reader can shut down in order. A second one, while that shutdown runs (a
// submission being stored, a stuck file system), ends the process at once:
// it kills nym-client and removes its extraction directory first, then takes
// the signal's default action.
//
// Thread safety: Subscribe and Wait are called from one thread; the signals
// may arrive on any thread of the process.
#pragma once

namespace quorvel::app {

// Starts catching SIGINT, SIGTERM and SIGHUP. Before this call they keep their
// default action. Call once per process.
void SubscribeShutdownSignals();

// Blocks until a shutdown signal has arrived since the subscription, or
// PostShutdown was called. Reads the queue once: call at most once.
void WaitForShutdownSignal();

// Wakes WaitForShutdownSignal as the first signal would; a signal after it
// counts as the second. Async-signal-safe; call only after Subscribe.
void PostShutdown();

}  // namespace quorvel::app
