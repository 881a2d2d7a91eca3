// SPDX-License-Identifier: GPL-3.0-or-later
// The state file follows the reader's events, passes every event on, keeps
// nothing a sender wrote, and rewrites the file for arrivals only when the
// second changes.
#include "app/state_publisher.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "nym/address.h"
#include "reader/reader_state.h"

namespace quorvel::app {
namespace {

using reader::ReaderState;
using ::testing::HasSubstr;
using ::testing::Not;

namespace event = reader::event;

// Counts the state files written, and tells the wall time it is given.
class CountingEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  Result<int> createTemp(std::string& pathTemplate) override {
    ++writes;
    return EnvWrapper::createTemp(pathTemplate);
  }
  std::chrono::system_clock::time_point wallNow() override {
    return std::chrono::system_clock::time_point(std::chrono::seconds(unix));
  }
  int writes = 0;
  std::int64_t unix = 1'700'000'000;
};

class StatePublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-publish-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    key_ = dir_ + "/privkey.hex";
  }
  void TearDown() override { (void)fs::RemoveAll(dir_); }

  ReaderState onDisk() {
    auto s = reader::readReaderState(key_);
    EXPECT_TRUE(s && *s);
    return s && *s ? **s : ReaderState{};
  }

  std::string dir_, key_;
  CountingEnv env_{Env::Default()};
  std::vector<reader::Event> passed_;
  reader::Hooks inner_{[this](const reader::Event& e) { passed_.push_back(e); }};
};

TEST_F(StatePublisherTest, FollowsTheReadersEventsAndPassesThemOn) {
  const std::string address = nym::FormatRecipient(std::string(nym::RecipientLen, '\3')).value();
  const std::string confinement = "confinement: receive side: full; nym-client: full";
  StatePublisher publisher(env_);
  reader::Hooks hooks = publisher.Tee(inner_);
  // Before the start: kept, not written.
  hooks.Emit(event::Log{"Loaded private key from " + key_});
  hooks.Emit(event::Log{confinement});
  hooks.Emit(event::Address{address});
  EXPECT_EQ(env_.writes, 0);
  EXPECT_FALSE(reader::readReaderState(key_).value());

  ASSERT_TRUE(publisher.Started(key_, dir_ + "/inbox", 4242, std::string(64, 'e')));
  ReaderState s = onDisk();
  EXPECT_EQ(s.link, ReaderState::Link::kConnected);
  EXPECT_EQ(s.address, address);
  EXPECT_EQ(s.confinement, confinement);
  EXPECT_EQ(s.holder, 4242);
  EXPECT_EQ(s.publicKeyHex, std::string(64, 'e'));
  EXPECT_EQ(s.startedUnix, env_.unix);
  EXPECT_EQ(s.lastArrivalUnix, 0);
  EXPECT_EQ(s.inbox, dir_ + "/inbox");

  // A sender's words reach the front end, never the file.
  const std::string senders = "confinement: call me on 555";
  hooks.Emit(event::Text{dir_ + "/inbox/x.txt", senders});
  hooks.Emit(event::Failure{Error(senders)});
  hooks.Emit(event::Address{senders});
  hooks.Emit(event::Link{reader::LinkState::kReconnecting, senders});
  EXPECT_EQ(onDisk().link, ReaderState::Link::kReconnecting);
  EXPECT_THAT(fs::ReadFile(reader::readerStatePath(key_)).value(), Not(HasSubstr("555")));
  EXPECT_EQ(passed_.size(), 7u);

  // A burst within one second is one write; the next second another.
  const int before = env_.writes;
  for (int i = 0; i < 200; ++i) hooks.Emit(event::Stored{dir_ + "/inbox/x.txt", {}});
  EXPECT_EQ(env_.writes, before + 1);
  EXPECT_EQ(onDisk().lastArrivalUnix, env_.unix);
  ++env_.unix;
  hooks.Emit(event::Stored{dir_ + "/inbox/y.txt", {}});
  EXPECT_EQ(env_.writes, before + 2);
  EXPECT_EQ(onDisk().lastArrivalUnix, env_.unix);
  EXPECT_EQ(passed_.size(), 7u + 201u);

  ASSERT_TRUE(publisher.Stopped());
  EXPECT_EQ(onDisk().link, ReaderState::Link::kStopped);
}

// The reader that waited for the directories may have written its own
// state by the time the one before it ends: that stays.
TEST_F(StatePublisherTest, StopLeavesTheNextReadersStateAlone) {
  StatePublisher first(env_);
  ASSERT_TRUE(first.Started(key_, dir_ + "/inbox", 4242, ""));
  StatePublisher next(env_);
  ASSERT_TRUE(next.Started(key_, dir_ + "/inbox", 4343, ""));
  ASSERT_TRUE(first.Stopped());
  ReaderState s = onDisk();
  EXPECT_EQ(s.holder, 4343);
  EXPECT_EQ(s.link, ReaderState::Link::kConnected);
}

// A file that cannot be written is said once; receiving goes on.
TEST_F(StatePublisherTest, WriteFailureIsToldOnce) {
  StatePublisher publisher(env_);
  reader::Hooks hooks = publisher.Tee(inner_);
  EXPECT_FALSE(publisher.Started(dir_ + "/missing/privkey.hex", dir_, 4242, ""));
  hooks.Emit(event::Link{reader::LinkState::kReconnecting, ""});
  hooks.Emit(event::Link{reader::LinkState::kConnected, ""});
  int failures = 0;
  for (const reader::Event& e : passed_) failures += std::holds_alternative<event::Failure>(e);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(passed_.size(), 3u);
}

}  // namespace
}  // namespace quorvel::app
