// SPDX-License-Identifier: GPL-3.0-or-later
// SIGKILL in the middle of storing a submission with several MiB of
// attachments, once the files written hold a given number of bytes: every
// file under a final name is complete and identical to what was sent, and
// the next start removes the temporaries left behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/unique_fd.h"
#include "reader/keys/seal.h"
#include "reader/store/storage.h"
#include "reader/store/storage_write.h"
#include "reader/store/submission_text.h"
#include "reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::IsEmpty;

const std::string kDriver = QUORVEL_STORE_DRIVER;

// The seed comes from QUORVEL_FAULT_SEED when set, so that a run can be
// repeated; it is printed either way.
std::uint64_t seed() {
  static const std::uint64_t s = [] {
    const char* fixed = std::getenv("QUORVEL_FAULT_SEED");
    std::uint64_t v = fixed != nullptr ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
    std::cout << "QUORVEL_FAULT_SEED=" << v << '\n' << std::flush;
    ::testing::Test::RecordProperty("seed", std::to_string(v));
    return v;
  }();
  return s;
}

std::string randomBytes(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// What was sent: the message text and two attachments.
struct Sent {
  std::string body;
  std::string alpha;  // alpha.bin
  std::string beta;   // beta.bin

  Sent(std::mt19937_64& rng, std::size_t alphaBytes, std::size_t betaBytes)
      : body(fmt::format("kill test {}\n{}", rng(), std::string(std::size_t{64} * 1024, 'm'))),
        alpha(randomBytes(rng, alphaBytes)),
        beta(randomBytes(rng, betaBytes)) {}

  std::string text() const {
    std::vector<reader::Attachment> files = {{"alpha.bin", alpha}, {"beta.bin", beta}};
    return reader::BuildSubmissionText(body, files);
  }

  // Every final file of `dir` holds exactly what was sent under its name;
  // returns how many there are.
  int ExpectComplete(const std::string& dir) const {
    InboxListing l = ListInbox(dir);
    for (const std::string& name : l.finals) {
      std::string got = fs::ReadFile(fmt::format("{}/{}", dir, name)).value_or("<unreadable>");
      const std::string* want = name.ends_with(".txt")        ? &body
                                : name.find("-alpha") != npos ? &alpha
                                : name.find("-beta") != npos  ? &beta
                                                              : nullptr;
      if (want == nullptr) {
        ADD_FAILURE() << "unexpected file " << name;
      } else if (got != *want) {
        ADD_FAILURE() << name << " is torn: " << got.size() << " bytes of " << want->size();
      }
    }
    return static_cast<int>(l.finals.size());
  }

  static constexpr auto npos = std::string::npos;
};

// What an inbox directory holds, followed through the kernel's note of every
// file made, written to or renamed in it: a test waits for a write to get
// somewhere without a clock.
class InboxWatch {
 public:
  explicit InboxWatch(std::string dir)
      : dir_(std::move(dir)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_.get(), 0) << "inotify_init1";
    EXPECT_GE(::inotify_add_watch(fd_.get(), dir_.c_str(),
                                  IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE),
              0)
        << dir_;
  }

  int fd() const { return fd_.get(); }
  // Takes in the notes so far; call once poll() found some.
  void Drain() {
    alignas(inotify_event) char buf[4096];
    while (::read(fd_.get(), buf, sizeof buf) > 0) {
    }
  }

  struct Held {
    std::int64_t total = 0;         // bytes in every file
    std::int64_t largestTemp = -1;  // bytes in the largest temporary; -1: none
  };
  Held Now() const {
    Held h;
    for (const std::string& name : e2e::ListDir(dir_)) {
      struct stat st;
      if (::stat((dir_ + "/" + name).c_str(), &st) != 0) continue;  // renamed meanwhile
      h.total += st.st_size;
      if (name.starts_with(reader::kTempPrefix))
        h.largestTemp = std::max(h.largestTemp, st.st_size);
    }
    return h;
  }

  // Waits until `reached` holds for what the directory holds; false after a
  // minute without a note.
  template <class Pred>
  bool WaitFor(Pred reached) {
    while (!reached(Now())) {
      pollfd p = {fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return false;
      Drain();
    }
    return true;
  }

 private:
  std::string dir_;
  fs::UniqueFd fd_;
};

// Runs the driver; kills it once the files it wrote hold `killAt` bytes, or
// lets it finish when there is none. True when the store had finished.
bool runDriver(const std::string& outDir, const std::string& input,
               std::optional<std::int64_t> killAt) {
  InboxWatch watch(outDir);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv = {const_cast<char*>(kDriver.c_str()), const_cast<char*>(outDir.c_str()),
                             const_cast<char*>(input.c_str()), nullptr};
  // A kill during the leak check at exit would only add noise.
  e2e::Env env;
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.Set("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  std::vector<char*> envp;
  for (const std::string& e : env.entries()) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "posix_spawn " << kDriver << ": " << rc;
    return false;
  }

  // Until the driver's output ends: every write into the inbox is looked at
  // as it comes, and the kill follows the first that reaches `killAt`.
  std::string output;
  bool killed = false;
  for (;;) {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {watch.fd(), POLLIN, 0}};
    if (::poll(p, 2, 60000) <= 0) {
      ADD_FAILURE() << "the store driver went a minute without a write";
      ::kill(pid, SIGKILL);
      break;
    }
    if (p[1].revents != 0) {
      watch.Drain();
      if (killAt && !killed && watch.Now().total >= *killAt) {
        ::kill(pid, SIGKILL);
        killed = true;
      }
    }
    if (p[0].revents != 0) {
      char buf[4096];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(output.find("error "), std::string::npos) << output;
  return output.find("done\n") != std::string::npos;
}

TEST(KillDuringWrite, HundredKillsLeaveOnlyCompleteFiles) {
  std::mt19937_64 rng(seed());
  e2e::ScratchDir scratch;
  // Smaller than the real reader's case below: a hundred runs must stay quick
  // under the sanitizers.
  const Sent sent(rng, 2 << 20, 1 << 20);
  const std::string input = scratch.Sub("submission");
  ASSERT_TRUE(fs::WriteNewFile(input, sent.text(), 0600));
  const std::string outDir = scratch.Sub("inbox", true);

  // Uninterrupted, the store leaves the three files.
  ASSERT_TRUE(runDriver(outDir, input, std::nullopt));
  ASSERT_EQ(sent.ExpectComplete(outDir), 3);
  for (const std::string& name : e2e::ListDir(outDir))
    ASSERT_TRUE(fs::RemoveAll(fmt::format("{}/{}", outDir, name)));

  // The kills step through the whole write, one percent of its bytes apart.
  const auto total =
      static_cast<std::int64_t>(sent.body.size() + sent.alpha.size() + sent.beta.size());
  int midWrite = 0, finished = 0, completeFiles = 0;
  for (int i = 0; i < 100; ++i) {
    const std::int64_t killAt = 1 + total * i / 100;
    SCOPED_TRACE(fmt::format("kill {} at {} bytes", i + 1, killAt));
    if (runDriver(outDir, input, killAt)) ++finished;
    completeFiles += sent.ExpectComplete(outDir);
    if (!ListInbox(outDir).temporaries.empty()) ++midWrite;
    // What a start of the reader does before anything else is stored.
    reader::removeStaleTemporaries(outDir);
    InboxListing left = ListInbox(outDir);
    ASSERT_THAT(left.temporaries, IsEmpty());
    for (const std::string& name : left.finals)
      ASSERT_TRUE(fs::RemoveAll(fmt::format("{}/{}", outDir, name)));
  }
  std::cout << fmt::format(
                   "100 kills: {} before the store finished, {} of them leaving a temporary; "
                   "{} complete files checked, none torn\n",
                   100 - finished, midWrite, completeFiles)
            << std::flush;
  ::testing::Test::RecordProperty("kills_mid_write", midWrite);
  ASSERT_GT(midWrite, 0) << "no kill landed in a write: the test proves nothing";
  // A kill follows at once the write that reached its count: for one to
  // miss, the store would have to run on to its very end before it.
  EXPECT_GT(midWrite, 50) << "most kills came after the store had finished";
}

// The real reader, killed while it writes a large submission; its next start
// removes what the kills left: temporaries and copies of nym-client.
TEST_F(FaultReader, KilledMidWriteLeavesOnlyCompleteFiles) {
  std::mt19937_64 rng(seed() + 1);
  const Sent sent(rng, 3 << 20, 2 << 20);
  const std::string alpha = WriteScratchFile("alpha.bin", sent.alpha);
  const std::string beta = WriteScratchFile("beta.bin", sent.beta);

  // Only an attachment's temporary grows this large, and never to its end.
  // On a busy machine the store may still finish between the sight of the
  // size and the kill: such a round proves nothing, and another is run, up
  // to a bound.
  const std::int64_t kKillAt[] = {256 << 10, 512 << 10, 3 << 18};
  constexpr int kWanted = 3;
  constexpr int kMaxRounds = 12;
  std::vector<std::string> leftover;
  int midWrite = 0;
  for (int round = 0; round < kMaxRounds && midWrite < kWanted; ++round) {
    const std::int64_t killAt = kKillAt[round % 3];
    SCOPED_TRACE(fmt::format("round {}: kill at a temporary of {} bytes", round + 1, killAt));
    StartReader();
    std::string address = WaitForStart();
    ASSERT_FALSE(address.empty());
    for (const std::string& name : ListInbox(inbox()).temporaries) {
      EXPECT_THAT(leftover, ::testing::Not(::testing::Contains(name))) << "not removed at start";
    }
    InboxWatch watch(inbox());
    std::thread sender([&] { Send(address, sent.body, {alpha, beta}); });
    const bool reached =
        watch.WaitFor([&](const InboxWatch::Held& h) { return h.largestTemp >= killAt; });
    KillReader();
    sender.join();
    ASSERT_TRUE(reached) << "no temporary grew to the size";
    sent.ExpectComplete(inbox());
    // The names a kill left, checked at every later start: a round whose
    // store finished leaves none, and keeps the last ones.
    if (std::vector<std::string> left = ListInbox(inbox()).temporaries; !left.empty()) {
      leftover = std::move(left);
      ++midWrite;
    }
    // The child dies with the reader; the next one needs its port.
    for (int i = 0; i < 500 && !e2e::ProcessesWith("--id " + id_).empty(); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
  ASSERT_GT(midWrite, 0) << "no kill in " << kMaxRounds
                         << " rounds came before the store finished: the test proves nothing";
  StartReader();
  ASSERT_FALSE(WaitForStart().empty());
  for (const std::string& name : ListInbox(inbox()).temporaries) {
    EXPECT_THAT(leftover, ::testing::Not(::testing::Contains(name))) << "not removed at start";
  }
  StopReader();
  sent.ExpectComplete(inbox());
  ExpectNothingLeft();
}

}  // namespace
}  // namespace quorvel::faults
