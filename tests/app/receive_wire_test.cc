// SPDX-License-Identifier: GPL-3.0-or-later
// The pipe between a front end and its receive side: what one side writes
// the other reads back, and the front end refuses what a compromised
// receive side could write instead.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>
#include <vector>

#include "app/event_codec.h"
#include "app/receive_wire.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/unique_fd.h"
#include "nym/address.h"

namespace quorvel::app::wire {
namespace {

namespace event = reader::event;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives each case a fresh pipe whose two ends close themselves through UniqueFd. Closing `write`
// early is how a case makes Read reach the end of the stream after the bytes it wrote. O_CLOEXEC
// keeps both ends from passing across an exec.
struct Pipe {
  fs::UniqueFd read, write;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read = fs::UniqueFd(fds[0]);
    write = fs::UniqueFd(fds[1]);
  }
};

// An address as nym-client's answer gives it: three 32-byte keys in Base58.
std::string address(char fill) {
  // Fills all RecipientLen key bytes with `fill`, so different fills give different valid
  // addresses that the cases can tell apart.
  return nym::FormatRecipient(std::string(nym::RecipientLen, fill)).value();
}

// An inbox with a text and an attachment in it, and what lies around it.
class EventWire : public ::testing::Test {
 protected:
  // Next to the valid text and attachment, the inbox holds one entry for each kind the decoder
  // must refuse. These are a symlink that leads out of the inbox, a file one directory down, a
  // fifo, and a file beside the inbox rather than in it.
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/qv-wire-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    inbox_ = root_ + "/inbox";
    ASSERT_TRUE(fs::MkdirAll(inbox_, 0700));
    text_ = inbox_ + "/20240501-101500.txt";
    file_ = inbox_ + "/20240501-101500-a.pdf";
    ASSERT_TRUE(fs::WriteNewFile(text_, "hello", 0600));
    ASSERT_TRUE(fs::WriteNewFile(file_, "pdf", 0600));
    ASSERT_TRUE(fs::WriteNewFile(root_ + "/outside.txt", "secret", 0600));
    // The link's name is a plain name in the inbox, so it passes the name check and must be caught
    // by the regular-file check instead.
    ASSERT_EQ(::symlink((root_ + "/outside.txt").c_str(), (inbox_ + "/link.txt").c_str()), 0);
    ASSERT_TRUE(fs::MkdirAll(inbox_ + "/sub", 0700));
    ASSERT_TRUE(fs::WriteNewFile(inbox_ + "/sub/deep.txt", "deep", 0600));
    ASSERT_EQ(::mkfifo((inbox_ + "/fifo").c_str(), 0600), 0);
  }
  void TearDown() override { (void)fs::RemoveAll(root_); }

  // Every event `m` gives the front end's hooks, as text, and what Deliver
  // returned.
  std::vector<std::string> deliver(const Message& m, Result<std::optional<reader::Event>>* out) {
    std::vector<std::string> seen;
    // Records what each hook call carried. A failure is recorded with its message so cases can
    // match the refusal text. Any other event is recorded by its variant index; for example, a
    // start shows as "event 8".
    reader::Hooks hooks{[&seen](const reader::Event& e) {
      if (const auto* f = std::get_if<event::Failure>(&e)) {
        seen.push_back("failure: " + f->error.message());
      } else {
        seen.push_back("event " + std::to_string(e.index()));
      }
    }};
    *out = Deliver(m, Expect{inbox_}, hooks);
    return seen;
  }

  std::string root_, inbox_, text_, file_;
};

TEST(ReceiveWire, SettingsComeBackAsTheyWere) {
  reader::Config cfg;
  // The key path holds a space and an '=', and the inbox id begins with '-'. Both must survive as
  // single values rather than being split or read as flags.
  cfg.KeyFile = "/k/priv key=1.hex";
  cfg.InboxID = "-id";
  cfg.WSPort = 4242;
  cfg.OutDir = "/in box";
  // An empty value must come back empty, not be dropped or replaced.
  cfg.DataDir = "";
  cfg.Debug = true;
  cfg.LandlockAbiCap = 1;
  cfg.RequireConfinement = true;
  cfg.ConfineLayersOff = reader::kLayerSeccomp;
  cfg.WaitIfHeld = true;
  cfg.Link.maxRestarts = 7;
  cfg.Link.firstPause = std::chrono::milliseconds(3);
  cfg.Link.distrustLimit = std::chrono::milliseconds(9);

  Pipe p;
  ASSERT_TRUE(Write(p.write.get(), Message{Kind::kSettings, SettingsArgs(cfg)}));
  p.write.Close();
  auto m = Read(p.read.get());
  // The outer test checks that Read did not fail. The inner test checks that a message came rather
  // than the end of the stream.
  ASSERT_TRUE(m && *m);
  auto back = ParseSettings((*m)->fields);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->KeyFile, cfg.KeyFile);
  EXPECT_EQ(back->InboxID, cfg.InboxID);
  EXPECT_EQ(back->OutDir, cfg.OutDir);
  EXPECT_EQ(back->DataDir, "");
  EXPECT_EQ(back->WSPort, 4242);
  EXPECT_TRUE(back->Debug);
  EXPECT_EQ(back->LandlockAbiCap, 1);
  EXPECT_TRUE(back->RequireConfinement);
  EXPECT_EQ(back->ConfineLayersOff, reader::kLayerSeccomp);
  EXPECT_TRUE(back->WaitIfHeld);
  EXPECT_EQ(back->Link.maxRestarts, 7);
  EXPECT_EQ(back->Link.firstPause, std::chrono::milliseconds(3));
  EXPECT_EQ(back->Link.distrustLimit, std::chrono::milliseconds(9));
  // maxPause was never set, so it must come back as the default it started with.
  EXPECT_EQ(back->Link.maxPause, cfg.Link.maxPause);
}

TEST(ReceiveWire, BadSettingsAreRefusedWithTheParsersWords) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"-ws-port=70000"}, "invalid value \"70000\" for flag -ws-port"},
      {{"-no-such=1"}, "flag provided but not defined: -no-such"},
      {{"-link-limits=restarts=x"}, "link limits: bad number in restarts=x"},
      {{"-out=/in", "stray"}, "an argument that is no setting: stray"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseSettings(c.args);
    ASSERT_FALSE(parsed) << c.says;
    EXPECT_THAT(parsed.error().message(), HasSubstr(c.says));
  }
}

// As these cases lay them out, a message is a four-byte little-endian length, then a body of one
// kind byte and fields, each field with its own four-byte length. In "\x05\x00\x00\x00\x02", the
// length says 5 but only 1 body byte follows. In "\x01\x00\x10\x00\x02", the length reads as
// 1048577.
TEST(ReceiveWire, BrokenMessagesAreRefused) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"length cut short", std::string("\x05\x00", 2)},
      {"body cut short", std::string("\x05\x00\x00\x00\x02", 5)},
      {"empty message", std::string("\x00\x00\x00\x00", 4)},
      {"longer than allowed", std::string("\x01\x00\x10\x00\x02", 5)},
      {"field longer than its message", std::string("\x06\x00\x00\x00\x02\x09\x00\x00\x00x", 10)},
      {"field length cut short", std::string("\x03\x00\x00\x00\x02\x01\x00", 7)},
  };
  for (const auto& c : cases) {
    Pipe p;
    ASSERT_TRUE(fs::WriteAll(p.write.get(), c.bytes, "pipe"));
    p.write.Close();
    // Each case must be an error, not the empty result that a clean end of stream gives.
    EXPECT_FALSE(Read(p.read.get())) << c.name;
  }
}

TEST_F(EventWire, EventsComeBackAsTheyWere) {
  // The ENOSPC cause is wrapped and given a quiet message, so the whole chain has to cross the
  // pipe.
  const Error cause = Error::Sys("write", "/in/x", ENOSPC);
  const Error err = Error::Wrap("save attachment", cause).WithQuietMessage("save: quiet");
  // The future-error category is one the front end does not know, so its code must not survive the
  // trip.
  const Error foreign("odd", std::make_error_code(std::future_errc::no_state));
  // The log line carries a NUL byte, which checks that fields are counted by length and not cut at
  // a zero byte.
  const std::vector<reader::Event> sent = {
      event::Log{std::string("a\0b", 3)},
      event::Address{address('\x07')},
      event::Text{text_, "hello\nworld"},
      event::Attachment{file_, 3},
      event::Failure{err},
      event::Failure{foreign},
      event::Link{reader::LinkState::kReconnecting, "nym-client exited"},
      event::AddressChanged{address('\0'), address('\x02'), true},
      event::Stored{text_, {file_}},
      event::Started{std::string(64, 'e'), true},
      event::Ended{},
      event::Ended{Error("gave up")},
  };
  Pipe p;
  for (const reader::Event& e : sent) ASSERT_TRUE(Write(p.write.get(), Encode(e)));
  // Closing the write end lets the read loop below stop on a clean end of stream.
  p.write.Close();
  std::vector<reader::Event> back;
  for (;;) {
    auto m = Read(p.read.get());
    ASSERT_TRUE(m) << m.error().message();
    if (!*m) break;
    auto e = Decode(**m, Expect{inbox_});
    ASSERT_TRUE(e) << e.error().message();
    back.push_back(std::move(*e));
  }
  ASSERT_EQ(back.size(), sent.size());

  EXPECT_EQ(std::get<event::Log>(back[0]).line, std::string("a\0b", 3));
  EXPECT_EQ(std::get<event::Address>(back[1]).address, address('\x07'));
  EXPECT_EQ(std::get<event::Text>(back[2]).preview, "hello\nworld");
  EXPECT_EQ(std::get<event::Attachment>(back[3]).size, 3);
  // The whole error: messages, quiet message, causes, and codes Is() finds.
  const Error& got = std::get<event::Failure>(back[4]).error;
  EXPECT_EQ(got.message(), err.message());
  EXPECT_EQ(got.quietMessage(), "save: quiet");
  ASSERT_NE(got.cause(), nullptr);
  EXPECT_EQ(got.cause()->message(), cause.message());
  // Is() can find ENOSPC only if the cause's code and category were carried across.
  EXPECT_TRUE(got.Is(std::errc::no_space_on_device));
  // A code of a category the front end does not know is dropped.
  EXPECT_EQ(std::get<event::Failure>(back[5]).error.message(), "odd");
  EXPECT_FALSE(std::get<event::Failure>(back[5]).error.code());
  EXPECT_EQ(std::get<event::Link>(back[6]).state, reader::LinkState::kReconnecting);
  EXPECT_TRUE(std::get<event::AddressChanged>(back[7]).withinRun);
  EXPECT_THAT(std::get<event::Stored>(back[8]).files, ElementsAre(file_));
  EXPECT_TRUE(std::get<event::Started>(back[9]).keyGenerated);
  EXPECT_FALSE(std::get<event::Ended>(back[10]).error);
  EXPECT_EQ(std::get<event::Ended>(back[11]).error->message(), "gave up");
}

// What a compromised receive side could send: each is refused and said
// once, and no hook sees anything of it.
TEST_F(EventWire, HostileEventsAreRefusedAndSaid) {
  // Several malformed addresses below are built from this valid one: cut at '@', with a byte added
  // at either end, or doubled around a newline.
  const std::string good = address('\x07');
  // The "./" and "//" forms name a real inbox file yet are refused, so a path must be exactly the
  // inbox, one '/', and a plain name. The limits show in the text: a preview of kMaxPreview+1 is
  // 4097 bytes, and a line of kMaxLine+1 is 16385. Link state "1x" is refused, so the whole field
  // must be a number. Kind 1 is the settings message, which is no event here.
  const struct {
    Message m;
    const char* says;
  } cases[] = {
      {{Kind::kText, {inbox_ + "/../outside.txt", "p"}}, "refused text: text file"},
      {{Kind::kText, {inbox_ + "/./20240501-101500.txt", "p"}}, "is not a file name in the inbox"},
      {{Kind::kText, {inbox_ + "//20240501-101500.txt", "p"}}, "is not a file name in the inbox"},
      {{Kind::kText, {root_ + "/outside.txt", "p"}}, "is not a file name in the inbox"},
      {{Kind::kText, {"/etc/passwd", "p"}}, "is not a file name in the inbox"},
      {{Kind::kText, {inbox_, "p"}}, "is not a file name in the inbox"},
      {{Kind::kText, {inbox_ + "/sub/deep.txt", "p"}}, "is not a file name in the inbox"},
      {{Kind::kText, {inbox_ + "/link.txt", "p"}}, "is not a regular file"},
      {{Kind::kText, {inbox_ + "/fifo", "p"}}, "is not a regular file"},
      {{Kind::kText, {inbox_ + "/gone.txt", "p"}}, "no such file or directory"},
      {{Kind::kText, {text_, std::string(kMaxPreview + 1, 'x')}}, "preview of 4097 bytes"},
      {{Kind::kText, {text_}}, "no preview"},
      {{Kind::kText, {text_, "p", "extra"}}, "1 fields too many"},
      {{Kind::kAttachment, {inbox_ + "/../outside.txt", "1"}}, "refused attachment"},
      {{Kind::kAttachment, {file_, "-1"}}, "size out of range"},
      {{Kind::kStored, {text_, inbox_ + "/link.txt"}}, "refused submission: attachment"},
      {{Kind::kStored, {}}, "refused submission: no text file"},
      {{Kind::kLink, {"3", ""}}, "refused link state: state out of range"},
      {{Kind::kLink, {"", ""}}, "state out of range"},
      {{Kind::kLink, {"1x", ""}}, "state out of range"},
      {{Kind::kLink, {"0", std::string(kMaxLine + 1, 'x')}}, "detail of"},
      {{Kind::kLog, {std::string(kMaxLine + 1, 'x')}}, "refused log line: line of 16385 bytes"},
      {{Kind::kAddress, {"Id.Enc@Gw"}}, "refused inbox address: address"},
      {{Kind::kAddress, {good + "x"}}, "is malformed"},
      {{Kind::kAddress, {good.substr(0, good.find('@'))}}, "is malformed"},
      {{Kind::kAddress, {"1" + good}}, "is malformed"},
      {{Kind::kAddress, {good + "\n" + good}}, "address of"},
      {{Kind::kAddressChanged, {good, "evil", "0"}}, "refused address change"},
      {{Kind::kAddressChanged, {good, good, "2"}}, "within the run out of range"},
      {{Kind::kFailure, {"m", "q", "generic"}}, "refused failure: an error cut short"},
      {{Kind::kFailure, {std::string(kMaxLine + 1, 'x'), "q", "", "0"}}, "error message of"},
      {{Kind::kFailure, {"m", "q", "system", "99999999999"}}, "error code out of range"},
      {{Kind::kSettings, {"-out=/"}}, "refused message: unknown kind 1"},
      {{static_cast<Kind>(99), {}}, "unknown kind 99"},
  };
  for (const auto& c : cases) {
    Result<std::optional<reader::Event>> out;
    const std::vector<std::string> seen = deliver(c.m, &out);
    // Exactly one hook call, the refusal itself, with nothing of the hostile event passed on.
    ASSERT_EQ(seen.size(), 1u) << c.says;
    EXPECT_THAT(seen[0], HasSubstr("failure: receive side: refused ")) << c.says;
    EXPECT_THAT(seen[0], HasSubstr(c.says));
    // Deliver still succeeds with no event, so receiving goes on after a refusal.
    ASSERT_TRUE(out) << c.says;
    EXPECT_FALSE(*out) << c.says;
  }
}

// A refused start or end ends the run with the refusal, which the caller
// then says, once; no hook sees it.
TEST_F(EventWire, HostileStartOrEndEndsTheRunWithTheRefusal) {
  // A refused start or end comes back as the error Deliver returns, instead of through the hooks.
  const struct {
    Message m;
    const char* says;
  } cases[] = {
      {{Kind::kStarted, {std::string(63, 'a'), "0"}}, "refused start: public key"},
      {{Kind::kStarted, {std::string(64, 'A'), "0"}}, "is not 64 lower-case hex digits"},
      {{Kind::kStarted, {std::string(63, 'a') + "g", "0"}}, "is not 64 lower-case hex digits"},
      {{Kind::kStarted, {std::string(65, 'a'), "0"}}, "public key of 65 bytes"},
      {{Kind::kStarted, {std::string(64, 'a'), "yes"}}, "key generated out of range"},
      {{Kind::kEnded, {"m", "q"}}, "refused end: an error cut short"},
  };
  for (const auto& c : cases) {
    Result<std::optional<reader::Event>> out;
    // No hook runs, so the refusal reaches the user only when the caller reports the returned
    // error.
    EXPECT_THAT(deliver(c.m, &out), ::testing::IsEmpty()) << c.says;
    ASSERT_FALSE(out) << c.says;
    EXPECT_THAT(out.error().message(), ::testing::StartsWith("receive side: refused "));
    EXPECT_THAT(out.error().message(), HasSubstr(c.says));
  }
  Result<std::optional<reader::Event>> out;
  // A well-formed start is passed to the hook and also returned, here with keyGenerated set from
  // "1".
  EXPECT_THAT(deliver({Kind::kStarted, {std::string(64, 'a'), "1"}}, &out), ElementsAre("event 8"));
  ASSERT_TRUE(out && *out);
  EXPECT_TRUE(std::get<event::Started>(**out).keyGenerated);
}

}  // namespace
}  // namespace quorvel::app::wire
