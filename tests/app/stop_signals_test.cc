// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "reader/link/emergency_cleanup.h"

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

// A second signal during the shutdown ends the process by that signal, once
// nym-client is killed and its directory removed.
TEST(StopSignalsDeathTest, SecondSignalCleansUpAndEndsAtOnce) {
  for (int second : {SIGINT, SIGTERM}) {
    std::string dir = ::testing::TempDir() + "quorvel-reader-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string bin = dir + "/nym-client";
    ASSERT_EQ(close(open(bin.c_str(), O_CREAT | O_WRONLY, 0700)), 0);
    // The stand-in child holds the write end of `alive` until it dies.
    int alive[2];
    ASSERT_EQ(pipe(alive), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(alive[0]);
      for (;;) pause();
    }
    close(alive[1]);

    EXPECT_EXIT(
        {
          reader::registerExtraction(bin, dir);
          reader::registerChild(child);
          CatchStopSignals();
          raise(SIGINT);
          raise(second);
          _exit(7);
        },
        ::testing::KilledBySignal(second), "");

    pollfd p{alive[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 10000), 1) << "the child still runs";
    char c;
    EXPECT_EQ(read(alive[0], &c, 1), 0);
    close(alive[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    struct stat st;
    EXPECT_NE(lstat(dir.c_str(), &st), 0) << "the extraction directory is left";
    unlink(bin.c_str());
    rmdir(dir.c_str());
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
