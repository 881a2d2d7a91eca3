// SPDX-License-Identifier: GPL-3.0-or-later
// The link's supervision walked step by step: each table is one story of
// events at given times and the actions the machine must answer with.
#include "reader/link/link_machine.h"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace quorvel::reader {
namespace {

using namespace std::chrono_literals;
using Event = LinkEvent::Kind;
using Do = LinkAction::Kind;
using ms = std::chrono::milliseconds;

struct Step {
  Event event;
  ms at;  // since the first connection stood
  Do want;
  ms wait = 0ms;
  std::optional<LinkState> report = std::nullopt;
  std::string detail = "";
  std::optional<std::string> error = std::nullopt;
  std::string eventDetail = "";
};

// Runs `steps` on a machine whose link stood at time 0; returns the phase
// it ends in.
LinkPhase Walk(const std::vector<Step>& steps, LinkLimits limits = {}) {
  const LinkMachine::Clock::time_point t0{std::chrono::hours(1)};
  LinkMachine machine(limits, t0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(::testing::Message() << "step " << i);
    LinkEvent event{s.event};
    if (!s.eventDetail.empty()) event.cause = Error(s.eventDetail);
    const LinkAction got = machine.Step(event, t0 + s.at);
    EXPECT_EQ(got.kind, s.want);
    EXPECT_EQ(got.wait, s.wait);
    EXPECT_EQ(got.report, s.report);
    EXPECT_EQ(got.detail ? got.detail->message() : "", s.detail);
    EXPECT_EQ(got.error ? std::optional(got.error->message()) : std::nullopt, s.error);
  }
  return machine.phase();
}

TEST(LinkMachine, LostWhileTheClientRunsDialsUntilItAnswers) {
  const std::vector<Step> steps = {
      {Event::kLost, 60s, Do::kWatchExit, kExitGrace, {}, "", {}, "nym-client connection closed"},
      {Event::kChildRuns, 60'300ms, Do::kDial, 0ms, LinkState::kReconnecting,
       "nym-client connection closed"},
      {Event::kDialFailed, 60'301ms, Do::kPause, 500ms, {}, "", {}, "connect: refused"},
      {Event::kPauseOver, 60'801ms, Do::kWatchExit},
      // Told once: the later tries go unsaid.
      {Event::kChildRuns, 60'801ms, Do::kDial},
      {Event::kDialFailed, 60'802ms, Do::kPause, 1s},
      {Event::kPauseOver, 61'802ms, Do::kWatchExit},
      {Event::kChildRuns, 61'802ms, Do::kDial},
      {Event::kDialled, 61'803ms, Do::kReceive, 0ms, LinkState::kConnected},
  };
  EXPECT_EQ(Walk(steps), LinkPhase::kConnected);
}

// A client that accepts and drops every connection: a connection that did
// not last is followed by a pause, the pauses keep growing across such
// connections, and they start again from the first only after one that
// lasted.
TEST(LinkMachine, BackoffRemembersShortConnections) {
  std::vector<Step> steps = {
      {Event::kLost, 20s, Do::kWatchExit, kExitGrace, {}, "", {}, "dropped"},
      {Event::kChildRuns, 20'300ms, Do::kDial, 0ms, LinkState::kReconnecting, "dropped"},
      {Event::kDialled, 20'300ms, Do::kReceive, 0ms, LinkState::kConnected},
  };
  ms t = 20'400ms;  // dropped again at once, each time
  const ms pauses[] = {500ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s};
  for (ms pause : pauses) {
    steps.push_back({Event::kLost, t, Do::kWatchExit, kExitGrace, {}, "", {}, "dropped"});
    steps.push_back(
        {Event::kChildRuns, t + 300ms, Do::kPause, pause, LinkState::kReconnecting, "dropped"});
    t += 300ms + pause;
    steps.push_back({Event::kPauseOver, t, Do::kWatchExit});
    steps.push_back({Event::kChildRuns, t, Do::kDial});
    steps.push_back({Event::kDialled, t, Do::kReceive, 0ms, LinkState::kConnected});
    t += 100ms;
  }
  // This one lasts ten seconds: dialled at once, and the next pause is the
  // first again.
  t += 10s;
  steps.push_back({Event::kLost, t, Do::kWatchExit, kExitGrace, {}, "", {}, "dropped"});
  steps.push_back(
      {Event::kChildRuns, t + 300ms, Do::kDial, 0ms, LinkState::kReconnecting, "dropped"});
  steps.push_back({Event::kDialFailed, t + 300ms, Do::kPause, 500ms});
  EXPECT_EQ(Walk(steps), LinkPhase::kPaused);
}

TEST(LinkMachine, EndedClientRestartedWithinItsBudgetThenGivenUp) {
  LinkLimits limits;
  limits.maxRestarts = 2;
  const std::string killed = "was killed by signal 9 (Killed)";
  const std::vector<Step> steps = {
      {Event::kLost, 1s, Do::kWatchExit, kExitGrace, {}, "", {}, "broken"},
      {Event::kChildEnded,
       1'100ms,
       Do::kRestart,
       0ms,
       LinkState::kReconnecting,
       "nym-client " + killed + "; starting it again",
       {},
       killed},
      {Event::kRestarted, 1'200ms, Do::kDial},
      {Event::kDialled, 2s, Do::kReceive, 0ms, LinkState::kConnected},
      {Event::kLost, 3s, Do::kWatchExit, kExitGrace, {}, "", {}, "broken"},
      // Cannot be started: paused, then tried again, which takes budget.
      {Event::kChildEnded,
       3s,
       Do::kRestart,
       0ms,
       LinkState::kReconnecting,
       "nym-client " + killed + "; starting it again",
       {},
       killed},
      {Event::kRestartFailed, 3s, Do::kPause, 500ms, {}, "", {}, "fork/exec: no memory"},
      {Event::kPauseOver, 3'500ms, Do::kGiveUp, 0ms, LinkState::kStopped,
       "nym-client could not be started (fork/exec: no memory); it was started again 2 times "
       "within 10 minutes and is not started again"},
      {Event::kPauseOver, 4s, Do::kEnd},
  };
  EXPECT_EQ(Walk(steps, limits), LinkPhase::kStopped);
}

// Another program on the port is reported on every try, with the holder,
// and given up once it has held the port for the limit.
TEST(LinkMachine, DistrustedPortReportedEachTryThenGivenUp) {
  LinkLimits limits;
  limits.distrustLimit = 5min;
  limits.maxPause = 2min;
  const std::string held = "another program holds port 1977 on 127.0.0.1 (user eve (uid 1001))";
  const std::vector<Step> steps = {
      {Event::kLost, 1min, Do::kWatchExit, kExitGrace, {}, "", {}, "closed"},
      {Event::kChildRuns, 1min, Do::kDial, 0ms, LinkState::kReconnecting, "closed"},
      {Event::kDistrusted, 1min, Do::kPause, 500ms, {}, "", held, held},
      {Event::kPauseOver, 2min, Do::kWatchExit},
      {Event::kChildRuns, 2min, Do::kDial},
      {Event::kDistrusted, 2min, Do::kPause, 1s, {}, "", held, held},
      {Event::kPauseOver, 5min, Do::kWatchExit},
      {Event::kChildRuns, 5min, Do::kDial},
      {Event::kDistrusted, 5min, Do::kPause, 2s, {}, "", held, held},
      {Event::kPauseOver, 6min, Do::kWatchExit},
      {Event::kChildRuns, 6min, Do::kDial},
      {Event::kDistrusted,
       6min,
       Do::kGiveUp,
       0ms,
       LinkState::kStopped,
       held + "; not trusted for 5 minutes, not tried again",
       {},
       held},
  };
  EXPECT_EQ(Walk(steps, limits), LinkPhase::kStopped);
}

// A port that becomes nym-client's again starts the count afresh.
TEST(LinkMachine, DistrustCountRestartsAfterATrustedConnection) {
  LinkLimits limits;
  limits.distrustLimit = 1min;
  const std::vector<Step> steps = {
      {Event::kLost, 30s, Do::kWatchExit, kExitGrace, {}, "", {}, "closed"},
      {Event::kChildRuns, 30s, Do::kDial, 0ms, LinkState::kReconnecting, "closed"},
      {Event::kDistrusted, 30s, Do::kPause, 500ms, {}, "", "held", "held"},
      {Event::kPauseOver, 50s, Do::kWatchExit},
      {Event::kChildRuns, 50s, Do::kDial},
      {Event::kDialled, 50s, Do::kReceive, 0ms, LinkState::kConnected},
      {Event::kLost, 55s, Do::kWatchExit, kExitGrace, {}, "", {}, "closed"},
      {Event::kChildRuns, 55s, Do::kPause, 1s, LinkState::kReconnecting, "closed"},
      {Event::kPauseOver, 56s, Do::kWatchExit},
      {Event::kChildRuns, 56s, Do::kDial},
      // Counted afresh from here.
      {Event::kDistrusted, 80s, Do::kPause, 2s, {}, "", "held", "held"},
      {Event::kPauseOver, 130s, Do::kWatchExit},
      {Event::kChildRuns, 130s, Do::kDial},
      {Event::kDistrusted,
       140s,
       Do::kGiveUp,
       0ms,
       LinkState::kStopped,
       "held; not trusted for 1 minute, not tried again",
       {},
       "held"},
  };
  EXPECT_EQ(Walk(steps, limits), LinkPhase::kStopped);
}

TEST(LinkMachine, CloseEndsEveryPhase) {
  const struct {
    const char* name;
    std::vector<Step> before;
  } cases[] = {
      {"connected", {}},
      {"waiting for exit", {{Event::kLost, 20s, Do::kWatchExit, kExitGrace, {}, "", {}, "x"}}},
      {"restarting",
       {{Event::kLost, 20s, Do::kWatchExit, kExitGrace, {}, "", {}, "x"},
        {Event::kChildEnded,
         20s,
         Do::kRestart,
         0ms,
         LinkState::kReconnecting,
         "nym-client gone; starting it again",
         {},
         "gone"}}},
      {"dialling",
       {{Event::kLost, 20s, Do::kWatchExit, kExitGrace, {}, "", {}, "x"},
        {Event::kChildRuns, 20s, Do::kDial, 0ms, LinkState::kReconnecting, "x"}}},
      {"paused",
       {{Event::kLost, 20s, Do::kWatchExit, kExitGrace, {}, "", {}, "x"},
        {Event::kChildRuns, 20s, Do::kDial, 0ms, LinkState::kReconnecting, "x"},
        {Event::kDialFailed, 20s, Do::kPause, 500ms}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> steps = c.before;
    steps.push_back({Event::kClose, 21s, Do::kEnd});
    // Whatever the runner reports after the close, nothing more is tried.
    steps.push_back({Event::kDialled, 21s, Do::kEnd});
    EXPECT_EQ(Walk(steps), LinkPhase::kClosing);
  }
}

TEST(LinkMachine, UnexpectedEventGivesUpSayingSo) {
  const std::vector<Step> steps = {
      {Event::kPauseOver, 1s, Do::kGiveUp, 0ms, LinkState::kStopped,
       "link supervision: unexpected event 8 in phase 0"},
  };
  EXPECT_EQ(Walk(steps), LinkPhase::kStopped);
}

// What the runner reports keeps its cause and code all the way to the
// report, the failure said besides and the give-up, so that the front end
// can tell a refused connection or a held port by its code.
TEST(LinkMachine, ActionsKeepTheEventsErrorsWhole) {
  const LinkMachine::Clock::time_point t0{std::chrono::hours(1)};
  LinkLimits limits;
  limits.distrustLimit = 1min;
  LinkMachine machine(limits, t0);
  const Error refused = Error::Sys("connect", "127.0.0.1:1977", ECONNREFUSED);
  const Error held = Error::Wrap("another program holds port 1977", Error::FromErrno(EADDRINUSE));

  (void)machine.Step({Event::kLost, refused}, t0 + 1min);
  LinkAction told = machine.Step({Event::kChildRuns}, t0 + 1min);
  ASSERT_TRUE(told.detail);
  EXPECT_TRUE(told.detail->Is(std::errc::connection_refused));
  EXPECT_EQ(told.detail->message(), refused.message());

  LinkAction said = machine.Step({Event::kDistrusted, held}, t0 + 1min);
  ASSERT_TRUE(said.error);
  EXPECT_TRUE(said.error->Is(std::errc::address_in_use));
  (void)machine.Step({Event::kPauseOver}, t0 + 3min);
  (void)machine.Step({Event::kChildRuns}, t0 + 3min);
  LinkAction gaveUp = machine.Step({Event::kDistrusted, held}, t0 + 3min);
  ASSERT_EQ(gaveUp.kind, Do::kGiveUp);
  ASSERT_TRUE(gaveUp.detail);
  EXPECT_TRUE(gaveUp.detail->Is(std::errc::address_in_use));

  LinkMachine restarts(limits, t0);
  (void)restarts.Step({Event::kLost, refused}, t0 + 1min);
  LinkAction restart =
      restarts.Step({Event::kChildEnded, Error("exited with status 1")}, t0 + 1min);
  ASSERT_EQ(restart.kind, Do::kRestart);
  (void)restarts.Step({Event::kRestartFailed, Error::Sys("fork", "", ENOMEM)}, t0 + 1min);
  LinkAction again = restarts.Step({Event::kPauseOver}, t0 + 2min);
  ASSERT_EQ(again.kind, Do::kRestart);
  ASSERT_TRUE(again.detail);
  EXPECT_TRUE(again.detail->Is(std::errc::not_enough_memory)) << again.detail->message();
}

}  // namespace
}  // namespace quorvel::reader
