#include "app/shutdown_signal.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

// Each case runs in a child process: the subscription lasts for the
// process's lifetime.

TEST(ShutdownSignalDeathTest, FirstSignalEndsWaitLaterOnesAreAbsorbed) {
  EXPECT_EXIT(
      {
        SubscribeShutdownSignals();
        raise(SIGTERM);
        raise(SIGINT);
        WaitForShutdownSignal();
        raise(SIGINT);
        raise(SIGTERM);
        _exit(7);
      },
      ::testing::ExitedWithCode(7), "");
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
        raise(SIGHUP);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
}  // namespace quorvel::app
