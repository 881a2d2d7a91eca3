// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/base64.h"
#include "fake_connection.h"
#include "frame_builders.h"
#include "loop_fixture.h"
#include "reader/keys/envelope.h"
#include "reader/keys/seal.h"
#include "reader/store/inbox_index.h"

namespace quorvel::reader::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = WsConnection::ReadError::Kind;

class ReceiveLoop : public ::testing::Test {
 protected:
  LoopEnv env;
  FakeConnection ws;
};

TEST_F(ReceiveLoop, DebugLineForEachNonEmptyFrame) {
  ws.Push("");
  ws.Push("\x01" + std::string(299, 'a'));
  ws.PushError(Kind::kEndOfStream, "eof");
  EXPECT_EQ(env.Run(ws), "nym-client connection closed: eof");
  EXPECT_THAT(env.rec->Logs(), ElementsAre("[debug] frame: 300 bytes, lead=0x01: \"\\x01" +
                                           std::string(199, 'a') + "\""));
  EXPECT_THAT(env.rec->Errors(), IsEmpty());
}

TEST_F(ReceiveLoop, NoDebugLineWhenDebugIsOff) {
  env.cfg.Debug = false;
  ws.Push("{}");
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  EXPECT_THAT(env.rec->Logs(), IsEmpty());
}

TEST_F(ReceiveLoop, UnreadableFramesDroppedSilentlyDecryptFailureReported) {
  ws.Push(BinaryFrame("abc", 2));
  ws.Push("{not json");
  ws.Push(std::string("\x00\x05", 2));
  ws.Push(BinaryFrame(""));
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  EXPECT_THAT(env.rec->Errors(), ElementsAre("decrypt failed: packet too short (0 bytes)"));
  EXPECT_TRUE(env.rec->errorHasCause[0]);
}

TEST_F(ReceiveLoop, StoresASealedSubmission) {
  auto envelope = Seal(env.key.PublicKey(), "hello from the mixnet");
  ASSERT_TRUE(envelope) << envelope.error().message();
  ws.Push(R"({"type":"received","message":")" + base64::Encode(*envelope) + R"("})");
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  ASSERT_EQ(env.rec->submissions.size(), 1u) << ::testing::PrintToString(env.rec->Errors());
  std::ifstream in(env.rec->submissions[0]);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "hello from the mixnet");
}

// What was stored together is recorded beside the key, never in the inbox,
// once the submission is stored: even a whole text kept apart.
TEST_F(ReceiveLoop, StoredFilesRecordedInTheIndexBesideTheKey) {
  for (const char* text :
       {"one\n---FILE:1.txt---\naGk=\n---FILE:b---\nYg==", "two", "three\n---FILE:c---\n!!bad"}) {
    auto envelope = Seal(env.key.PublicKey(), text);
    ASSERT_TRUE(envelope) << envelope.error().message();
    ws.Push(BinaryFrame(*envelope));
  }
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  ASSERT_EQ(env.rec->submissions.size(), 3u) << ::testing::PrintToString(env.rec->Errors());
  const auto base = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
  const std::string t1 = base(env.rec->submissions[0]), t2 = base(env.rec->submissions[1]),
                    t3 = base(env.rec->submissions[2]);
  const std::string ts = t1.substr(0, 15);
  auto entries = readIndexEntries(env.indexDir());
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0], (IndexEntry{t1, {ts + "-1.txt", ts + "-b"}, ""}));
  EXPECT_EQ((*entries)[1], (IndexEntry{t2, {}, ""}));
  EXPECT_EQ((*entries)[2].text, t3);
  EXPECT_THAT((*entries)[2].attachments, IsEmpty());
  EXPECT_EQ((*entries)[2].wholeText, t3.substr(0, t3.size() - 4) + ".complete.txt");
  EXPECT_FALSE(std::filesystem::exists(env.cfg.OutDir + "/inbox-index"));
}

// The index only helps the window group files: a submission whose entry
// cannot be written is still stored and reported, and the failure is said
// after it.
TEST_F(ReceiveLoop, IndexWriteFailureReportedAndTheSubmissionKept) {
  class FullStateDisk final : public EnvWrapper {
   public:
    using EnvWrapper::EnvWrapper;
    Status writeAll(int fd, std::string_view data, const std::string& path) override {
      if (path.ends_with(kInboxIndexName)) return Fail(Error::Sys("write", path, ENOSPC));
      return EnvWrapper::writeAll(fd, data, path);
    }
  } full(env.clock);
  auto envelope = Seal(env.key.PublicKey(), "kept without its entry");
  ASSERT_TRUE(envelope) << envelope.error().message();
  ws.Push(BinaryFrame(*envelope));
  ws.PushError(Kind::kEndOfStream, "eof");
  receiveUntilLost(
      ReceiveContext{ws, env.cfg, env.hooks, env.key, env.close, full, env.names, env.deliveries});
  ASSERT_EQ(env.rec->submissions.size(), 1u);
  EXPECT_THAT(env.rec->Errors(), ElementsAre("inbox index: write " + env.indexDir() +
                                             "/inbox-index: no space left on device"));
  auto entries = readIndexEntries(env.indexDir());
  ASSERT_TRUE(entries) << entries.error().message();
  EXPECT_THAT(*entries, IsEmpty());
}

// nym-client may hand a message over again after a restart: the same
// envelope is stored once, while a new sealing of the same text is new.
TEST_F(ReceiveLoop, SameEnvelopeDeliveredTwiceStoredOnce) {
  auto first = Seal(env.key.PublicKey(), "same words");
  auto second = Seal(env.key.PublicKey(), "same words");
  ASSERT_TRUE(first && second);
  ws.Push(BinaryFrame(*first));
  ws.Push(R"({"type":"received","message":")" + base64::Encode(*first) + R"("})");
  ws.Push(BinaryFrame(*second));
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  EXPECT_EQ(env.rec->submissions.size(), 2u);
  EXPECT_THAT(
      env.rec->Logs(),
      ::testing::Contains("A submission already stored was delivered again; not stored twice."));
}

// X25519 ignores the top bit of the ephemeral key: a copy with that bit
// flipped opens to the same submission and is the same delivery.
TEST_F(ReceiveLoop, CopyWithTheIgnoredKeyBitFlippedStoredOnce) {
  auto envelope = Seal(env.key.PublicKey(), "same words");
  ASSERT_TRUE(envelope);
  std::string flipped = *envelope;
  flipped[kEnvelopeHeaderSize + 31] ^= static_cast<char>(0x80);
  ws.Push(BinaryFrame(*envelope));
  ws.Push(BinaryFrame(flipped));
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  EXPECT_EQ(env.rec->submissions.size(), 1u);
  EXPECT_THAT(env.rec->Errors(), IsEmpty());
  EXPECT_THAT(
      env.rec->Logs(),
      ::testing::Contains("A submission already stored was delivered again; not stored twice."));
}

TEST_F(ReceiveLoop, SkippedMessageReportedThenLoopGoesOn) {
  ws.PushError(Kind::kSkipped, "too big");
  ws.Push("\x05next");
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  EXPECT_THAT(env.clock.Waits(), ElementsAre(std::chrono::milliseconds(500)));
  EXPECT_THAT(env.rec->Errors(), ElementsAre("ws recv: too big"));
  EXPECT_EQ(env.rec->Logs().size(), 1u);
}

// The pause after a skipped message watches for Close.
TEST_F(ReceiveLoop, CloseDuringThePauseAfterASkippedMessageEndsTheLoop) {
  ws.PushError(Kind::kSkipped, "too big");
  ws.Push("\x05never read");
  env.hooks = Instead<event::Failure>(env.hooks, [&](const event::Failure&) { env.close.Begin(); });
  EXPECT_EQ(env.Run(ws), "");
  EXPECT_EQ(ws.Pending(), 1u);
  EXPECT_THAT(env.clock.Waits(), IsEmpty());
}

// The end of the connection is not reported here: the loop returns its
// cause for the link's supervision to report.
TEST_F(ReceiveLoop, LostConnectionEndsLoopWithItsCause) {
  struct Case {
    Kind kind;
    const char* cause;
  };
  for (const Case& c : {Case{Kind::kBroken, "nym-client connection broken: bad utf8"},
                        Case{Kind::kTimedOut, "nym-client connection broken: bad utf8"},
                        Case{Kind::kEndOfStream, "nym-client connection closed: bad utf8"}}) {
    FakeConnection conn;
    conn.PushError(c.kind, "bad utf8");
    conn.Push("\x05never read");
    EXPECT_EQ(env.Run(conn), c.cause);
    EXPECT_EQ(conn.Pending(), 1u);
  }
  EXPECT_THAT(env.rec->Errors(), IsEmpty());
}

TEST_F(ReceiveLoop, EndsSilentlyOnceClosing) {
  ws.PushError(Kind::kClosed, "closed");
  EXPECT_EQ(env.Run(ws), "");
  env.close.Begin();
  ws.PushError(Kind::kEndOfStream, "eof");
  EXPECT_EQ(env.Run(ws), "");
  EXPECT_THAT(env.rec->Errors(), IsEmpty());
}

TEST_F(ReceiveLoop, CloseWhileWaitingEndsLoopSilently) {
  std::string cause = "not returned";
  std::thread loop([&] { cause = env.Run(ws); });
  ws.WaitForIdleRead();  // the case named: Close comes while the loop waits
  env.Close(ws);
  loop.join();
  EXPECT_EQ(cause, "");
  EXPECT_THAT(env.rec->Errors(), IsEmpty());
}

TEST_F(ReceiveLoop, FrameLockHeldWhileAFrameIsHandled) {
  std::vector<bool> lockFree;
  env.hooks = Instead<event::Failure>(env.hooks, [&](const event::Failure&) {
    lockFree.push_back(std::async(std::launch::async, [&] { return !env.close.Busy(); }).get());
  });
  ws.Push(BinaryFrame("x"));
  ws.PushError(Kind::kEndOfStream, "eof");
  env.Run(ws);
  // Held for the decryption failure.
  EXPECT_THAT(lockFree, ElementsAre(false));
}

TEST_F(ReceiveLoop, CloseEndsASubmissionAfterTheFileAtHand) {
  auto envelope = Seal(env.key.PublicKey(), "m\n---FILE:a---\nYQ==\n---FILE:b---\nYg==");
  ASSERT_TRUE(envelope) << envelope.error().message();
  ws.Push(BinaryFrame(*envelope));
  ws.PushError(Kind::kClosed, "closed");
  int attachments = 0;
  env.hooks = Instead<event::Attachment>(env.hooks, [&](const event::Attachment&) {
    ++attachments;
    env.close.Begin();  // Close's first step, while the first attachment is stored
  });
  env.Run(ws);
  EXPECT_EQ(attachments, 1);
  auto errors = env.rec->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("(stopped by shutdown before the last attachment)"));
}

// A burst: frames that have already arrived are stored as one run, the inbox
// directory flushed once for the run, and each file reported after that
// flush. A frame too large for a run is stored alone, as a lone frame is.
class ReceiveBurst : public ReceiveLoop {
 protected:
  // Records the directory flushes and the reports in one sequence.
  class Flushes final : public EnvWrapper {
   public:
    Flushes(Env& target, std::vector<std::string>& events) : EnvWrapper(target), events_(events) {}
    Status syncDir(const std::string& dir) override {
      events_.emplace_back("flush");
      if (fail) return Fail(quorvel::Error::Sys("fsync", dir, EIO));
      return target().syncDir(dir);
    }
    Result<int> createTemp(std::string& pathTemplate) override {
      if (++created == closeAtFile) close->Begin();
      if (onCreate) onCreate(created);
      return target().createTemp(pathTemplate);
    }
    bool fail = false;
    int created = 0;
    int closeAtFile = 0;
    CloseProtocol* close = nullptr;
    std::function<void(int created)> onCreate;

   private:
    std::vector<std::string>& events_;
  };

  ReceiveBurst() {
    ws.TellWaiting();
    sys.close = &env.close;
    env.hooks = Instead<event::Text>(
        env.hooks, [this](const event::Text& e) { events.push_back("text " + Base(e.path)); });
    env.hooks = Instead<event::Attachment>(env.hooks, [this](const event::Attachment& e) {
      events.push_back("attachment " + Base(e.path));
    });
    env.hooks = Instead<event::Failure>(env.hooks, [this](const event::Failure& e) {
      events.push_back("error " + e.error.quietMessage());
    });
    env.hooks = Instead<event::Stored>(
        env.hooks, [this](const event::Stored& e) { events.push_back("stored " + Base(e.text)); });
  }
  static std::string Base(const std::string& p) { return p.substr(p.rfind('/') + 1); }
  void PushSealed(const std::string& text) {
    auto envelope = Seal(env.key.PublicKey(), text);
    ASSERT_TRUE(envelope) << envelope.error().message();
    ws.Push(BinaryFrame(*envelope));
  }
  std::string Run() {
    ReceiveContext ctx{ws, env.cfg, env.hooks, env.key, env.close, sys, env.names, env.deliveries};
    std::optional<quorvel::Error> lost = receiveUntilLost(ctx);
    return lost ? lost->message() : "";
  }
  // The stored text files' names, in the order they were reported.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const std::string& e : events) {
      if (e.starts_with("text ")) texts.push_back(e.substr(5));
    }
    return texts;
  }

  std::vector<std::string> events;
  Flushes sys{env.clock, events};
};

TEST_F(ReceiveBurst, ARunSharesOneDirectoryFlushAndALargeFrameIsStoredAlone) {
  PushSealed("one");
  PushSealed("two");
  PushSealed(std::string(70 << 10, 'L'));
  PushSealed("three");
  PushSealed("four");
  ws.PushError(Kind::kEndOfStream, "eof");
  EXPECT_EQ(Run(), "nym-client connection closed: eof");
  const std::vector<std::string> t = Texts();
  ASSERT_EQ(t.size(), 5u) << ::testing::PrintToString(events);
  EXPECT_THAT(events,
              ElementsAre("flush", "text " + t[0], "stored " + t[0], "text " + t[1],
                          "stored " + t[1], "flush", "text " + t[2], "stored " + t[2], "flush",
                          "text " + t[3], "stored " + t[3], "text " + t[4], "stored " + t[4]));
  auto entries = readIndexEntries(env.indexDir());
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ((*entries)[i].text, t[i]);
}

// Each file of the run is followed by the failure that says its name may
// not survive a crash, before its submission is told stored; an attachment
// is named in the quiet form without its sender's name.
TEST_F(ReceiveBurst, AFailedFlushIsReportedForEveryFileOfTheRun) {
  sys.fail = true;
  PushSealed("with a file\n---FILE:secret-name.pdf---\nYQ==");
  PushSealed("plain");
  ws.PushError(Kind::kEndOfStream, "eof");
  Run();
  const std::vector<std::string> t = Texts();
  ASSERT_EQ(t.size(), 2u) << ::testing::PrintToString(events);
  const std::string lost = ", but it may not survive a crash: fsync " + env.cfg.OutDir;
  ASSERT_EQ(events.size(), 9u) << ::testing::PrintToString(events);
  EXPECT_EQ(events[0], "flush");
  EXPECT_EQ(events[1], "text " + t[0]);
  EXPECT_THAT(events[2],
              ::testing::StartsWith("error stored " + env.cfg.OutDir + "/" + t[0] + lost));
  EXPECT_THAT(events[3], ::testing::StartsWith("attachment "));
  EXPECT_THAT(events[4], ::testing::StartsWith(
                             "error stored an attachment, but it may not survive a crash: "));
  EXPECT_THAT(events[4], ::testing::Not(::testing::HasSubstr("secret-name")));
  EXPECT_EQ(events[5], "stored " + t[0]);
  EXPECT_EQ(events[6], "text " + t[1]);
  EXPECT_THAT(events[7],
              ::testing::StartsWith("error stored " + env.cfg.OutDir + "/" + t[1] + lost));
  EXPECT_EQ(events[8], "stored " + t[1]);
}

// Close in the middle of a run ends it after the submission at hand; what
// the run stored is reported, and nothing after it is stored.
TEST_F(ReceiveBurst, CloseDuringARunReportsWhatItStored) {
  sys.closeAtFile = 2;
  PushSealed("one");
  PushSealed("two");
  PushSealed("three");
  ws.PushError(Kind::kEndOfStream, "eof");
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Texts().size(), 2u) << ::testing::PrintToString(events);
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(env.cfg.OutDir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

// Bytes that make no message (a ping) while a run waits for its next
// message must not hold the run's reports back until a later submission.
TEST_F(ReceiveBurst, BytesThatMakeNoMessageDoNotHoldTheRunBack) {
  PushSealed("one");
  PushSealed("two");
  ws.ClaimWaiting();
  std::string cause = "not returned";
  std::thread loop([&] { cause = Run(); });
  ws.WaitForIdleRead();  // the run waits for a message that does not come
  const std::vector<std::string> whileWaiting = events;
  env.Close(ws);
  loop.join();
  EXPECT_EQ(cause, "");
  const std::vector<std::string> t = Texts();
  ASSERT_EQ(t.size(), 2u) << ::testing::PrintToString(events);
  EXPECT_THAT(whileWaiting, ElementsAre("flush", "text " + t[0], "stored " + t[0], "text " + t[1],
                                        "stored " + t[1]));
}

// A stop while a backlog arrives: what nym-client had sent is stored until
// the drain's time runs out, and every submission read after that is
// counted and said. Stored and counted make up all that was read.
TEST_F(ReceiveBurst, AStopStoresOrCountsEverySubmissionReceived) {
  constexpr int kSent = 20;
  for (int i = 0; i < kSent; ++i) PushSealed("backlog " + std::to_string(i));
  std::promise<void> fifth;
  sys.onCreate = [&](int created) {
    if (created == 5) {
      // The stop comes while the fifth is stored.
      fifth.set_value();
      while (!env.close.DrainAsked()) std::this_thread::yield();
    }
    if (created == 10) env.clock.Advance(kDrainLimit);  // the drain's time runs out
  };
  std::string cause = "not returned";
  std::thread loop([&] { cause = Run(); });
  fifth.get_future().wait();
  env.Close(ws);
  loop.join();

  EXPECT_EQ(cause, "");
  EXPECT_EQ(ws.Pending(), 0u) << "what had arrived was read";
  EXPECT_EQ(Texts().size(), 10u) << ::testing::PrintToString(events);
  EXPECT_THAT(events, ::testing::Contains("error 10 received submissions were not stored before "
                                          "the stop"));
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(env.cfg.OutDir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 10u);
}

// Frames read once Close has marked the run closing (or after the drain's
// time) are counted, never silently dropped; frames that make no message
// are not counted as submissions.
TEST_F(ReceiveBurst, DrainCountsWhatItCannotStore) {
  auto envelope = Seal(env.key.PublicKey(), "late");
  ASSERT_TRUE(envelope) << envelope.error().message();
  ws.Push(BinaryFrame(*envelope));
  ws.Push("{\"type\":\"ping\"}");
  ws.Push(BinaryFrame(*envelope));
  ReceiveContext ctx{ws, env.cfg, env.hooks, env.key, env.close, sys, env.names, env.deliveries};
  env.close.Begin();
  const Drained d = drainReceived(ctx, BinaryFrame(*envelope), env.clock.now() + kDrainLimit);
  EXPECT_EQ(d, (Drained{0, 3, false}));
  EXPECT_EQ(ws.Pending(), 0u);
  EXPECT_TRUE(Texts().empty());

  reportDrained(env.hooks, d);
  reportDrained(env.hooks, Drained{0, 1, true});
  reportDrained(env.hooks, Drained{4, 0, false});
  EXPECT_THAT(events,
              ElementsAre("error 3 received submissions were not stored before the stop",
                          "error 1 received submission was not stored before the stop, and more "
                          "data received was not read: the submissions in it are lost"));
}

}  // namespace
}  // namespace quorvel::reader::testing
