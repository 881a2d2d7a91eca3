// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shutdown_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "reader/link/start_guard.h"

namespace quorvel::app {
namespace {

// Each case runs in a child process: the subscription lasts for the
// process's lifetime.

TEST(ShutdownSignalDeathTest, FirstSignalIsQueued) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          SubscribeShutdownSignals();
          raise(sig);
          WaitForShutdownSignal();
          _exit(7);
        },
        ::testing::ExitedWithCode(7), "")
        << sig;
  }
}

// A second signal during the shutdown ends the process by that signal, once
// nym-client is killed and its directory removed.
TEST(ShutdownSignalDeathTest, SecondSignalCleansUpAndEndsAtOnce) {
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
          {
            reader::StartGuard guard;
            guard.TrackExtraction(bin, dir);
            guard.TrackChild(child);
            guard.HandOver();
          }
          SubscribeShutdownSignals();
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

TEST(ShutdownSignalDeathTest, SignalFromAnotherThreadWakesWait) {
  EXPECT_EXIT(
      {
        SubscribeShutdownSignals();
        std::thread([] { kill(getpid(), SIGINT); }).detach();
        WaitForShutdownSignal();
        _exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(ShutdownSignalDeathTest, OtherSignalsKeepTheirDefault) {
  EXPECT_EXIT(
      {
        SubscribeShutdownSignals();
        raise(SIGUSR1);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGUSR1), "");
}

}  // namespace
}  // namespace quorvel::app
