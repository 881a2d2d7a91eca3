// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/signal_text.h"

#include <csignal>
#include <cstring>

#include <fmt/format.h>

namespace quorvel {

std::string SignalText(int sig) {
  // sigdescr_np reads static storage, but has no text for real-time signals.
  if (const char* text = ::sigdescr_np(sig)) return text;
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) return fmt::format("Real-time signal {}", sig - SIGRTMIN);
  return fmt::format("Unknown signal {}", sig);
}

}  // namespace quorvel
