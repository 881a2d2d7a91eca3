// SPDX-License-Identifier: GPL-3.0-or-later
// Env wrappers for tests: a fixed wall clock for stored names, and a
// monotonic clock that only moves when the code under test waits.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "common/env.h"

namespace quorvel::testing {

// Stamps every file with the same time.
class FixedWallEnv final : public EnvWrapper {
 public:
  FixedWallEnv(Env& target, std::chrono::system_clock::time_point wall)
      : EnvWrapper(target), wall_(wall) {}
  std::chrono::system_clock::time_point wallNow() override { return wall_; }

 private:
  std::chrono::system_clock::time_point wall_;
};

// A wait returns at once, having moved the clock by its length; it records
// each wait so that a test can read the pauses the code chose.
class FakeClockEnv final : public EnvWrapper {
 public:
  explicit FakeClockEnv(Env& target = Env::Default()) : EnvWrapper(target) {}

  Clock::time_point now() override {
    std::lock_guard lock(mu_);
    return now_;
  }
  bool waitFor(std::chrono::milliseconds pause, const Interrupt& interrupt) override {
    if (interrupt.Requested()) return false;
    std::lock_guard lock(mu_);
    now_ += pause;
    waits_.push_back(pause);
    return true;
  }
  void Advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mu_);
    now_ += by;
  }
  std::vector<std::chrono::milliseconds> Waits() const {
    std::lock_guard lock(mu_);
    return waits_;
  }

 private:
  mutable std::mutex mu_;
  Clock::time_point now_{std::chrono::hours(1)};
  std::vector<std::chrono::milliseconds> waits_;
};

}  // namespace quorvel::testing
