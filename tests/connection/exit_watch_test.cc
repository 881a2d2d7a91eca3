// SPDX-License-Identifier: GPL-3.0-or-later
// The wait for nym-client's end after a lost connection runs on the Env's
// clock: its grace passes without sleeping, looked at in even steps.
#include "reader/link/exit_watch.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/common/test_env.h"

namespace quorvel::reader {
namespace {

using namespace std::chrono_literals;
using Kind = LinkEvent::Kind;

TEST(ExitWatch, GraceMeasuredOnTheEnvClock) {
  const struct {
    const char* name;
    std::chrono::milliseconds grace;
    // endsAtLook counts looks from 1 and never matches 0, so 0 means no look ever reports an end.
    int endsAtLook;  // 0: nym-client keeps running
    Kind want;
    // The number of kExitPoll waits expected. For "ends during the grace", looks 1 to 3 each find
    // nothing and are followed by a wait, and look 4 ends the watch: 3 waits.
    int waits;
  } cases[] = {
      {"still running after the whole grace", kExitGrace, 0, Kind::kChildRuns, 15},
      {"ends during the grace", kExitGrace, 4, Kind::kChildEnded, 3},
      {"had ended already", kExitGrace, 1, Kind::kChildEnded, 0},
      {"ends on the last look", kExitGrace, 16, Kind::kChildEnded, 15},
      {"no grace: one look", 0ms, 0, Kind::kChildRuns, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake clock records each wait and moves its time forward by it, so the grace passes
    // without real sleeping.
    quorvel::testing::FakeClockEnv clock;
    Interrupt stop;
    const auto start = clock.now();
    int looks = 0;
    LinkEvent seen = watchExit(clock, c.grace, stop, [&]() -> std::optional<LinkEvent> {
      if (++looks == c.endsAtLook)
        return LinkEvent{Kind::kChildEnded, Error("exited with status 1")};
      return std::nullopt;
    });
    EXPECT_EQ(seen.kind, c.want);
    EXPECT_EQ(seen.cause ? seen.cause->message() : "",
              c.want == Kind::kChildEnded ? "exited with status 1" : "");
    // Every wait is exactly one kExitPoll, and the clock has moved by their sum. With kExitGrace
    // that means 16 looks with 15 waits between them.
    EXPECT_EQ(clock.Waits(), std::vector<std::chrono::milliseconds>(c.waits, kExitPoll));
    EXPECT_EQ(clock.now() - start, c.waits * kExitPoll);
  }
}

TEST(ExitWatch, CloseEndsTheWatch) {
  {
    SCOPED_TRACE("Close ends the wait");
    quorvel::testing::FakeClockEnv clock;
    Interrupt stop;
    int looks = 0;
    LinkEvent seen = watchExit(clock, kExitGrace, stop, [&]() -> std::optional<LinkEvent> {
      // The stop is requested during the third look. The watch sees it before waiting again, so
      // only the two waits between looks 1 to 3 happen.
      if (++looks == 3) stop.Request();
      return std::nullopt;
    });
    EXPECT_EQ(seen.kind, Kind::kClose);
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(clock.Waits().size(), 2u);
  }
  {
    SCOPED_TRACE("Close seen by the look");
    quorvel::testing::FakeClockEnv clock;
    Interrupt stop;
    LinkEvent seen = watchExit(clock, kExitGrace, stop,
                               [] { return std::optional<LinkEvent>(LinkEvent{Kind::kClose}); });
    EXPECT_EQ(seen.kind, Kind::kClose);
    EXPECT_TRUE(clock.Waits().empty());
  }
}

}  // namespace
}  // namespace quorvel::reader
