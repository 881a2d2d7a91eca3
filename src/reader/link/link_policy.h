// SPDX-License-Identifier: GPL-3.0-or-later
// When to try again and when to give up, for restoring the link to
// nym-client. Pure: the caller supplies the time.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/config.h"

namespace quorvel::reader {

// Pauses between connection tries: first, then doubling, capped at max.
class Backoff {
 public:
  Backoff(std::chrono::milliseconds first, std::chrono::milliseconds max)
      : first_(first), max_(max), next_(first) {}
  // The pause before the next try; each call doubles the one after it.
  std::chrono::milliseconds Next();
  // Back to the first pause.
  void Reset() { next_ = first_; }

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds max_;
  std::chrono::milliseconds next_;
};

// How many restarts of nym-client the reader allows: at most `max` within
// any `window`.
class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;

  RestartBudget(int max, std::chrono::milliseconds window) : max_(max), window_(window) {}
  // Records a restart at `now`; false, recording nothing, when `max`
  // restarts fall within the window before it already.
  bool Take(Clock::time_point now);

 private:
  int max_;
  std::chrono::milliseconds window_;
  std::deque<Clock::time_point> taken_;
};

// "10 minutes", "1 minute", else as describeWait does.
std::string describeWindow(std::chrono::milliseconds window);

// Limits from "restarts=N,window_ms=N,pause_ms=N,max_pause_ms=N,steady_ms=N,
// distrust_ms=N" (any subset, in any order), starting from the defaults.
Result<LinkLimits> parseLinkLimits(std::string_view text);

}  // namespace quorvel::reader
