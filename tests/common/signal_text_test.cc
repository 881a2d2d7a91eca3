// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/signal_text.h"

#include <csignal>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The texts strsignal gives: a signal's own, the real-time signals counted
// from SIGRTMIN, and anything else (glibc keeps the two below SIGRTMIN).
TEST(SignalText, ReadsAsStrsignal) {
  EXPECT_EQ(SignalText(SIGKILL), "Killed");
  EXPECT_EQ(SignalText(SIGSEGV), "Segmentation fault");
  EXPECT_EQ(SignalText(SIGRTMIN), "Real-time signal 0");
  EXPECT_EQ(SignalText(SIGRTMAX), fmt::format("Real-time signal {}", SIGRTMAX - SIGRTMIN));
  for (int sig : {0, -1, SIGRTMIN - 1, SIGRTMAX + 1}) {
    EXPECT_EQ(SignalText(sig), fmt::format("Unknown signal {}", sig));
  }
}

}  // namespace
}  // namespace quorvel
