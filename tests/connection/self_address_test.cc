#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_connection.h"
#include "frame_builders.h"
#include "recording_hooks.h"

namespace quorvel::reader::testing {
namespace {

using ::testing::ElementsAre;
using Kind = WsConnection::ReadError::Kind;

struct QueryEnv {
  std::shared_ptr<Recorded> rec = std::make_shared<Recorded>();
  Hooks hooks = RecordingHooks(rec);
  FakeConnection ws;
  std::deque<std::string> early;
};

TEST(QuerySelfAddress, SendFailureReported) {
  QueryEnv q;
  q.ws.FailWrites("broken pipe");
  EXPECT_EQ(querySelfAddress(q.ws, q.hooks, q.early), "");
  EXPECT_THAT(q.rec->Errors(), ElementsAre("selfAddress send: broken pipe"));
}

TEST(QuerySelfAddress, ReceiveFailureReported) {
  QueryEnv q;
  q.ws.PushError(Kind::kEndOfStream, "eof");
  EXPECT_EQ(querySelfAddress(q.ws, q.hooks, q.early), "");
  EXPECT_THAT(q.rec->Errors(), ElementsAre("selfAddress recv: eof"));
  EXPECT_THAT(q.ws.Written(), ElementsAre("\x03"));
}

TEST(QuerySelfAddress, UnreadableFrameTakenAsTheAnswer) {
  QueryEnv q;
  q.ws.Push(BinaryFrame("abc", 2));
  q.ws.Push("\x02" + std::string(96, '\0'));
  EXPECT_EQ(querySelfAddress(q.ws, q.hooks, q.early), "");
  EXPECT_THAT(q.rec->Errors(),
              ElementsAre("selfAddress decode: not a self-address response (13 bytes, tag 0x01)"));
  EXPECT_TRUE(q.early.empty());
}

}  // namespace
}  // namespace quorvel::reader::testing
