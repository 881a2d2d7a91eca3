// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's stop signals, for both front ends: SIGINT (Ctrl+C), SIGTERM
// and SIGHUP (the terminal was closed). They are caught before the start,
// so that none of them finds the reader without a handler.
//
// The first one asks for an orderly end: StopRequested() is requested,
// which ends the dial and the storing of waiting messages during the start,
// and the front end's callback runs. A second one, while that end runs (a
// submission being stored, a stuck file system), ends the front end at once
// by the signal's default action. The front end holds no nym-client and no
// extraction of its own: the receive side (app/receive_side.h) finds its
// control pipe ended without the word to close, kills its nym-client,
// removes the extraction directory and ends, as a killed reader would; a
// submission it was storing leaves at most a temporary file, which the next
// start removes.
//
// Thread safety: the signals may arrive on any thread; the callback runs on
// a thread of this module.
#pragma once

#include <signal.h>

#include <functional>

#include "common/env.h"

namespace quorvel::app {

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Starts catching the stop signals, for the rest of the process's life.
// Later calls do nothing. Before the first call they keep their default
// action.
void CatchStopSignals();

// Requested by the first stop signal, or by RequestStop.
const Interrupt& StopRequested();

// As the first stop signal; a signal after it counts as the second.
// Async-signal-safe; call only after CatchStopSignals.
void RequestStop();

// Blocks until the stop is requested.
void WaitForStop();

// Runs `onStop` once the stop is requested, at once if it already was; an
// empty one stops that, waiting for a call in progress to return.
void OnStop(std::function<void()> onStop);

// Takes the default action of `sig`, which ends the process.
// Async-signal-safe.
void EndBySignal(int sig) noexcept;

}  // namespace quorvel::app
