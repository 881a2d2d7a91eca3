// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/link_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvel::reader {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Each Next doubles the pause from 500ms, so the seventh would be 32s, but it is clamped to the
// 30s cap and stays there; Reset brings the next pause back to the first one.
TEST(Backoff, DoublesUpToTheCapAndResets) {
  Backoff b(500ms, 30s);
  std::vector<std::chrono::milliseconds> pauses;
  pauses.reserve(9);
  for (int i = 0; i < 9; ++i) pauses.push_back(b.Next());
  EXPECT_THAT(pauses, ElementsAre(500ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s));
  b.Reset();
  EXPECT_EQ(b.Next(), 500ms);
}

TEST(RestartBudget, AllowsMaxWithinAnyWindow) {
  using Clock = RestartBudget::Clock;
  // A default time point is enough, since only the distances between takes matter.
  const Clock::time_point t0{};
  RestartBudget budget(3, 10min);
  EXPECT_TRUE(budget.Take(t0));
  EXPECT_TRUE(budget.Take(t0 + 1min));
  EXPECT_TRUE(budget.Take(t0 + 2min));
  // A fourth within ten minutes of the first is refused, and not counted.
  EXPECT_FALSE(budget.Take(t0 + 9min));
  // Once the first has left the window, one more fits; then none until the
  // second leaves.
  EXPECT_TRUE(budget.Take(t0 + 10min));
  // At 10min59s the take at 1min is only 9min59s old and still counts, so three takes remain in
  // the window; at 11min it is exactly ten minutes old and no longer counts.
  EXPECT_FALSE(budget.Take(t0 + 10min + 59s));
  EXPECT_TRUE(budget.Take(t0 + 11min));

  // With a budget of zero, even the first take is refused.
  RestartBudget none(0, 10min);
  EXPECT_FALSE(none.Take(t0));
}

TEST(LinkLimits, ParsedFromTheTestSeam) {
  // The seam is comma-separated key=value pairs with durations in milliseconds, so window_ms=60000
  // reads as one minute.
  auto limits = parseLinkLimits(
      "restarts=2,pause_ms=50,max_pause_ms=200,window_ms=60000,steady_ms=3000,distrust_ms=9000");
  ASSERT_TRUE(limits) << limits.error().message();
  EXPECT_EQ(limits->maxRestarts, 2);
  EXPECT_EQ(limits->firstPause, 50ms);
  EXPECT_EQ(limits->maxPause, 200ms);
  EXPECT_EQ(limits->restartWindow, 1min);
  EXPECT_EQ(limits->steadyAfter, 3s);
  EXPECT_EQ(limits->distrustLimit, 9s);
  // An empty string parses to the defaults rather than failing.
  EXPECT_EQ(parseLinkLimits("")->maxRestarts, LinkLimits{}.maxRestarts);
  // Each string is refused: a key without a value, a negative count, trailing junk, an unknown
  // key, a first pause above the maximum, and an empty field.
  for (const char* bad : {"restarts", "restarts=-1", "restarts=2x", "pause=5",
                          "pause_ms=900,max_pause_ms=100", "restarts=1,,pause_ms=1"}) {
    EXPECT_FALSE(parseLinkLimits(bad)) << bad;
  }
}

TEST(LinkLimits, WindowInWords) {
  // Whole minutes are written in words, singular for one; 90s is not a whole number of minutes, so
  // it is given in seconds.
  EXPECT_EQ(describeWindow(10min), "10 minutes");
  EXPECT_EQ(describeWindow(1min), "1 minute");
  EXPECT_EQ(describeWindow(90s), "90 s");
}

}  // namespace
}  // namespace quorvel::reader
