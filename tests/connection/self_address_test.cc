// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/base64.h"
#include "fake_connection.h"
#include "frame_builders.h"
#include "loop_fixture.h"
#include "nym/address.h"
#include "reader/keys/seal.h"
#include "recording_hooks.h"

namespace quorvel::reader::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = WsConnection::ReadError::Kind;
using namespace std::chrono_literals;

// Runs querySelfAddress on the fake connection, with TakenAs deciding each frame; only frames it
// takes as kMessage are kept in `handed`, so the tests can check which frames reached the message
// path.
struct QueryEnv {
  Result<std::string> Query(std::chrono::milliseconds timeout = kSelfAddressTimeout) {
    return querySelfAddress(
        ws,
        [this](std::string frame) {
          const FrameTaken taken = TakenAs(frame);
          if (taken == FrameTaken::kMessage) handed.push_back(std::move(frame));
          return taken;
        },
        timeout);
  }
  // Why the query failed; "" when it did not.
  std::string Failure(std::chrono::milliseconds timeout = kSelfAddressTimeout) {
    Result<std::string> addr = Query(timeout);
    // On success the address itself is dropped and the empty string stands for "no failure".
    return addr ? "" : addr.error().message();
  }

  FakeConnection ws;
  std::vector<std::string> handed;
};

TEST(QuerySelfAddress, SendFailureReported) {
  QueryEnv q;
  q.ws.FailWrites("broken pipe");
  EXPECT_EQ(q.Failure(), "selfAddress send: broken pipe");
}

TEST(QuerySelfAddress, ReceiveFailureReported) {
  QueryEnv q;
  // Nothing else is queued, so this end-of-stream error is the first read after the request is
  // sent.
  q.ws.PushError(Kind::kEndOfStream, "eof");
  EXPECT_EQ(q.Failure(), "selfAddress recv: eof");
  // The request goes out before the failing read; it is the single byte 0x03.
  EXPECT_THAT(q.ws.Written(), ElementsAre("\x03"));
}

TEST(QuerySelfAddress, SilenceEndsTheWait) {
  QueryEnv q;
  // Nothing is ever pushed, so only the 50 ms timeout can end the read.
  EXPECT_EQ(q.Failure(50ms), "selfAddress recv: timed out");
}

TEST(QuerySelfAddress, UnreadableFrameTakenAsTheAnswer) {
  QueryEnv q;
  // The failure quotes this first frame and `handed` stays empty, so the second pushed frame is
  // never reached.
  q.ws.Push(BinaryFrame("abc", 2));
  q.ws.Push("\x02" + std::string(96, '\0'));
  EXPECT_EQ(q.Failure(), "selfAddress decode: not a self-address response (13 bytes, tag 0x01)");
  EXPECT_THAT(q.handed, IsEmpty());
}

// The messages nym-client kept come before the answer; each one is stored
// before the next is read, so none of them waits in memory.
TEST(QuerySelfAddress, WaitingMessagesStoredOneByOneBeforeTheAnswer) {
  LoopEnv env;
  FakeConnection ws;
  std::vector<std::size_t> pendingWhenStored;
  // The recording hooks are copied into `record` before `env.hooks` is replaced, so the wrapper
  // forwards to the old sink rather than calling itself.
  env.hooks = Instead<event::Text>(env.hooks, [&, record = env.hooks](const event::Text& e) {
    pendingWhenStored.push_back(ws.Pending());
    record.Emit(e);
  });
  constexpr int kWaiting = 4;
  for (int i = 0; i < kWaiting; ++i) {
    auto envelope = Seal(env.key.PublicKey(), "waiting " + std::to_string(i));
    ASSERT_TRUE(envelope) << envelope.error().message();
    // Even envelopes arrive as binary frames and odd ones as JSON "received" text with the
    // envelope in base64, so both delivery forms are stored.
    ws.Push(i % 2 == 0 ? BinaryFrame(*envelope)
                       : R"({"type":"received","message":")" + base64::Encode(*envelope) + R"("})");
  }
  ws.Push(SelfAddressFrame());

  Result<std::string> addr = querySelfAddress(ws, [&](std::string frame) {
    return handleReceivedFrame(env.Context(ws), std::move(frame)) ? FrameTaken::kMessage
                                                                  : FrameTaken::kNotMessage;
  });
  ASSERT_TRUE(addr) << addr.error().message();
  // The expected address is formatted from the answer frame without its first byte.
  EXPECT_EQ(*addr, nym::FormatRecipient(SelfAddressFrame().substr(1)).value());
  EXPECT_THAT(env.rec->Errors(), IsEmpty());
  // Five frames are queued; when the first message is stored three messages and the answer are
  // still waiting (4), then 3, 2 and 1.
  EXPECT_THAT(pendingWhenStored, ElementsAre(4u, 3u, 2u, 1u));
  ASSERT_EQ(env.rec->submissions.size(), 4u);
}

}  // namespace
}  // namespace quorvel::reader::testing
