// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

// Each case runs in a child process: the subscription lasts for the
// process's lifetime.

TEST(StopSignalsDeathTest, FirstSignalRequestsTheStop) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          CatchStopSignals();
          raise(sig);
          WaitForStop();
          _exit(StopRequested().Requested() ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "")
        << sig;
  }
}

// A second signal during the shutdown ends the process by that signal, with
// no wait for the orderly end; what the receive side does then is shown with
// the built reader (app_process_test).
TEST(StopSignalsDeathTest, SecondSignalEndsAtOnce) {
  for (int second : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          CatchStopSignals();
          raise(SIGINT);
          raise(second);
          _exit(7);
        },
        ::testing::KilledBySignal(second), "")
        << second;
  }
}

TEST(StopSignalsDeathTest, SignalFromAnotherThreadWakesWait) {
  EXPECT_EXIT(
      {
        CatchStopSignals();
        std::thread([] { kill(getpid(), SIGINT); }).detach();
        WaitForStop();
        _exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

// The front end's callback runs once the stop is asked for, and a stop the
// program asks for itself makes the next signal the second.
TEST(StopSignalsDeathTest, CallbackRunsAndARequestCountsAsTheFirst) {
  EXPECT_EXIT(
      {
        CatchStopSignals();
        std::atomic<int> calls{0};
        OnStop([&] { ++calls; });
        RequestStop();
        WaitForStop();
        OnStop({});  // waits for a call in progress
        if (calls.load() != 1) _exit(8);
        raise(SIGTERM);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopSignalsDeathTest, OtherSignalsKeepTheirDefault) {
  EXPECT_EXIT(
      {
        CatchStopSignals();
        raise(SIGUSR1);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGUSR1), "");
}

}  // namespace
}  // namespace quorvel::app
