// SPDX-License-Identifier: GPL-3.0-or-later
// Close racing the receive loop in the middle of frames, over a real
// connection: nothing may touch the stream from two threads, and no frame
// may be opened across the wipe of guarded memory.
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/buffer.hpp>

#include "frame_builders.h"
#include "loop_fixture.h"
#include "reader/link/ws_connection.h"
#include "ws_test_server.h"

namespace quorvel::reader::testing {
namespace {

#if defined(__SANITIZE_THREAD__)
constexpr int kRounds = 1000;
#else
constexpr int kRounds = 100;
#endif

TEST(CloseRace, CloseDuringReceiveLoopEndsItSilently) {
  // Envelopes long enough to reach the key agreement, so that guarded
  // buffers are in use while Close runs.
  const std::string frame = BinaryFrame(std::string(120, 'e'));
  TestWsServer server([&](TestWsServer::Stream& ws) {
    ws.binary(true);
    for (;;) ws.write(boost::asio::buffer(frame));  // until the client is gone
  });
  std::mt19937 rng(7);
  for (int round = 0; round < kRounds; ++round) {
    LoopEnv env;
    env.cfg.Debug = round % 2 == 0;
    auto conn = dialWSWith(server.URL(), {50, std::chrono::milliseconds(10)});
    ASSERT_TRUE(conn) << conn.error().message();
    std::atomic<bool> started{false};
    std::atomic<int> endReports{0};
    // The frames never stop coming: the drain only counts them, and says so.
    env.close.SetDrainLimits({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    env.hooks = Instead<event::Failure>(env.hooks, [&](const event::Failure& e) {
      const std::string& m = e.error.message();
      const bool drainSaid =
          m.ends_with("before the stop") || m.ends_with("the submissions in it are lost");
      if (!m.starts_with("decrypt failed: ") && !drainSaid) ++endReports;
      started = true;
    });
    std::string cause = "not returned";
    std::thread loop([&] { cause = env.Run(**conn); });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
    env.Close(**conn);
    loop.join();
    ASSERT_EQ(endReports, 0) << "round " << round;
    ASSERT_EQ(cause, "") << "round " << round;
  }
}

}  // namespace
}  // namespace quorvel::reader::testing
