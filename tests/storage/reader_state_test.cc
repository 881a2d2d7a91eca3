// SPDX-License-Identifier: GPL-3.0-or-later
// The receiving reader's state file: read back only while its holder still
// holds the key's directory, replaced as a whole, and refused when it is
// not the reader's own.
#include "reader/reader_state.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/unique_fd.h"
#include "nym/address.h"

namespace quorvel::reader {
namespace {

std::string address(char fill) {
  return nym::FormatRecipient(std::string(nym::RecipientLen, fill)).value();
}

// A process that holds an exclusive flock of `dir` until it is killed.
class ForeignHolder {
 public:
  explicit ForeignHolder(const std::string& dir) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
      (void)!::write(ready[1], held ? "y" : "n", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    ::close(ready[0]);
  }
  ~ForeignHolder() { Kill(); }
  ForeignHolder(const ForeignHolder&) = delete;
  ForeignHolder& operator=(const ForeignHolder&) = delete;

  pid_t pid() const { return pid_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

class ReaderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-state-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    key_ = dir_ + "/privkey.hex";
    state_.link = ReaderState::Link::kConnected;
    state_.address = address('\x07');
    state_.publicKeyHex = std::string(64, 'a');
    state_.startedUnix = 1'700'000'000;
    state_.lastArrivalUnix = 1'700'000'100;
    state_.confinement = "confinement: receive side: Landlock ABI 6; nym-client: Landlock ABI 6";
    state_.inbox = dir_ + "/quorvel-inbox";
  }
  void TearDown() override { (void)fs::RemoveAll(dir_); }

  void writeRaw(const std::string& text) {
    ASSERT_TRUE(fs::ReplaceFile(readerStatePath(key_), text, 0600));
  }

  Config settings() const {
    Config cfg;
    cfg.KeyFile = key_;
    cfg.OutDir = state_.inbox;
    return cfg;
  }

  std::string dir_;
  std::string key_;
  ReaderState state_;
};

TEST_F(ReaderStateTest, ReadsBackWhileItsHolderHoldsTheKeyDirectoryAndNotAfterItIsKilled) {
  ForeignHolder holder(dir_);
  state_.holder = holder.pid();
  ASSERT_TRUE(writeReaderState(key_, state_));

  struct stat st {};
  ASSERT_EQ(::lstat(readerStatePath(key_).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  auto live = readLiveReaderState(key_);
  ASSERT_TRUE(live) << live.error().message();
  ASSERT_TRUE(*live);
  EXPECT_EQ(**live, state_);
  EXPECT_EQ(receivingHolder(settings()).value(), holder.pid());

  // A killed reader leaves its file; its lock went with it.
  holder.Kill();
  live = readLiveReaderState(key_);
  ASSERT_TRUE(live) << live.error().message();
  EXPECT_FALSE(*live);
  EXPECT_FALSE(someoneReceives(settings()));
}

TEST_F(ReaderStateTest, AProcessThatHoldsNoLockIsNoHolder) {
  // This process is alive but holds nothing: as a new reader whose process
  // id was given to another program.
  state_.holder = ::getpid();
  ASSERT_TRUE(writeReaderState(key_, state_));
  auto live = readLiveReaderState(key_);
  ASSERT_TRUE(live) << live.error().message();
  EXPECT_FALSE(*live);

  // No file at all.
  ASSERT_TRUE(removeReaderState(key_));
  ASSERT_TRUE(removeReaderState(key_));
  live = readLiveReaderState(key_);
  ASSERT_TRUE(live) << live.error().message();
  EXPECT_FALSE(*live);
}

TEST_F(ReaderStateTest, ReplacesALinkInItsPlaceAndLeavesNoTemporary) {
  // The link leads to what would read as a live state.
  ForeignHolder holder(dir_);
  state_.holder = holder.pid();
  ASSERT_TRUE(writeReaderState(key_, state_));
  const std::string victim = dir_ + "/victim";
  ASSERT_EQ(::rename(readerStatePath(key_).c_str(), victim.c_str()), 0);
  const std::string kept = fs::ReadFile(victim).value();
  ASSERT_EQ(::symlink(victim.c_str(), readerStatePath(key_).c_str()), 0);
  // A link in its place is refused when read, not followed.
  EXPECT_FALSE(readLiveReaderState(key_));

  ASSERT_TRUE(writeReaderState(key_, state_));
  state_.link = ReaderState::Link::kStopped;
  ASSERT_TRUE(writeReaderState(key_, state_));
  EXPECT_EQ(fs::ReadFile(victim).value(), kept);
  struct stat st {};
  ASSERT_EQ(::lstat(readerStatePath(key_).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ((**readLiveReaderState(key_)).link, ReaderState::Link::kStopped);
  auto names = Env::Default().listDir(dir_).value();
  EXPECT_EQ(names.size(), 2u);  // the state and the victim
}

TEST_F(ReaderStateTest, RefusesToWriteWhatWouldNotReadBack) {
  struct Case {
    const char* name;
    void (*spoil)(ReaderState&);
  };
  const Case cases[] = {
      {"sender's words as address", [](ReaderState& s) { s.address = "call me at 555"; }},
      {"upper-case key", [](ReaderState& s) { s.publicKeyHex = std::string(64, 'A'); }},
      {"no holder", [](ReaderState& s) { s.holder = 0; }},
      {"line feed in confinement", [](ReaderState& s) { s.confinement = "a\nb"; }},
      {"no inbox", [](ReaderState& s) { s.inbox.clear(); }},
  };
  for (const Case& c : cases) {
    ReaderState s = state_;
    s.holder = ::getpid();
    c.spoil(s);
    EXPECT_FALSE(writeReaderState(key_, s)) << c.name;
  }
  EXPECT_FALSE(Env::Default().exists(readerStatePath(key_)).value());
}

TEST_F(ReaderStateTest, MalformedOrOversizedFileFailsAndCountsAsNoReader) {
  ForeignHolder holder(dir_);
  const std::string good = fmt::format(
      R"({{"link":"connected","address":"","public_key":"","started":1,"last_arrival":0,)"
      R"("confinement":"","holder":{},"inbox":"/x"}})",
      holder.pid());
  writeRaw(good);
  ASSERT_TRUE(readLiveReaderState(key_).value());

  struct Case {
    const char* name;
    std::string text;
  };
  std::string badLink = good;
  badLink.replace(badLink.find("connected"), 9, "sleeping");
  std::string sendersAddress = good;
  sendersAddress.replace(sendersAddress.find(R"("address":"")"), 12, R"("address":"hi there")");
  std::string stringHolder = good;
  stringHolder.replace(stringHolder.find(R"("holder":)") + 9, 0, "\"");
  const Case cases[] = {
      {"empty", ""},
      {"not json", "link=connected\n"},
      {"array", "[1,2]"},
      {"unknown link", badLink},
      {"sender's words as address", sendersAddress},
      {"holder as text", stringHolder},
      {"oversized", good + std::string(kMaxReaderStateSize, ' ')},
  };
  for (const Case& c : cases) {
    writeRaw(c.text);
    auto live = readLiveReaderState(key_);
    EXPECT_FALSE(live) << c.name;
    if (!live) {
      EXPECT_TRUE(live.error().message().starts_with("reader state")) << c.name;
    }
  }
}

TEST_F(ReaderStateTest, HolderIsAnExclusiveFlockOfThatDirectoryNotAWaiterNorOtherDevice) {
  struct stat st {};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  const std::string id =
      fmt::format("{:02x}:{:02x}:{}", major(st.st_dev), minor(st.st_dev), st.st_ino);
  const std::string other =
      fmt::format("{:02x}:{:02x}:{}", major(st.st_dev) + 1, minor(st.st_dev), st.st_ino);
  struct Case {
    std::string locks;
    std::optional<pid_t> holder;
  };
  const Case cases[] = {
      {fmt::format("1: FLOCK  ADVISORY  WRITE 4242 {} 0 EOF\n", id), 4242},
      {fmt::format("1: FLOCK  ADVISORY  WRITE 4242 {} 0 EOF\n"
                   "1: -> FLOCK  ADVISORY  WRITE 4343 {} 0 EOF\n",
                   id, id),
       4242},
      {fmt::format("1: -> FLOCK  ADVISORY  WRITE 4343 {} 0 EOF\n", id), std::nullopt},
      {fmt::format("1: FLOCK  ADVISORY  WRITE 4242 {} 0 EOF\n", other), std::nullopt},
      {fmt::format("1: POSIX  ADVISORY  WRITE 4242 {} 0 EOF\n", id), std::nullopt},
      {fmt::format("1: FLOCK  ADVISORY  WRITE {} {} 0 EOF\n", ::getpid(), id), std::nullopt},
      {"garbage\n\n1: FLOCK\n", std::nullopt},
  };
  struct FakeLocks : EnvWrapper {
    using EnvWrapper::EnvWrapper;
    Result<std::string> readFile(const std::string& p) override {
      if (p == "/proc/locks") return locks;
      return EnvWrapper::readFile(p);
    }
    std::string locks;
  } env(Env::Default());
  for (const Case& c : cases) {
    env.locks = c.locks;
    auto holder = directoryHolder(dir_, env);
    ASSERT_TRUE(holder) << holder.error().message();
    EXPECT_EQ(*holder, c.holder) << c.locks;
  }
  EXPECT_EQ(directoryHolder(dir_ + "/none", env).value(), std::nullopt);
}

}  // namespace
}  // namespace quorvel::reader
