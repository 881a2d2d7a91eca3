// SPDX-License-Identifier: GPL-3.0-or-later
// Signals described in words, for messages about a child that was killed.
#pragma once

#include <string>

namespace quorvel {

// The C library's text for signal `sig`, as strsignal gives it ("Killed",
// "Real-time signal 3"), without strsignal's buffer shared between threads.
std::string SignalText(int sig);

}  // namespace quorvel
