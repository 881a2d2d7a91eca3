// SPDX-License-Identifier: GPL-3.0-or-later
// SIGKILL at random moments of storing a submission with several MiB of
// attachments: every file under a final name is complete and identical to
// what was sent, and the next start removes the temporaries left behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "reader/keys/seal.h"
#include "reader/store/storage.h"
#include "reader/store/submission_text.h"
#include "reader_fixture.h"

namespace quorvel::faults {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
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

struct DriverRun {
  bool done = false;  // the store had finished when the kill came
  microseconds storeTime{0};
};

// Runs the driver; kills it `killAfter` after it starts storing, or lets it
// finish when there is none.
DriverRun runDriver(const std::string& outDir, const std::string& input,
                    std::optional<microseconds> killAfter) {
  DriverRun run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return run;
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
    return run;
  }

  std::string output;
  char buf[4096];
  auto readSome = [&] {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) output.append(buf, static_cast<std::size_t>(n));
    return n > 0;
  };
  while (output.find("storing\n") == std::string::npos && readSome()) {
  }
  Clock::time_point start = Clock::now();
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(pid, SIGKILL);
  }
  while (output.find("done\n") == std::string::npos && readSome()) {
  }
  run.storeTime = std::chrono::duration_cast<microseconds>(Clock::now() - start);
  while (readSome()) {
  }
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  run.done = output.find("done\n") != std::string::npos;
  EXPECT_EQ(output.find("error "), std::string::npos) << output;
  return run;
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

  // An uninterrupted store sets the window in which the kills land.
  DriverRun full = runDriver(outDir, input, std::nullopt);
  ASSERT_TRUE(full.done);
  ASSERT_EQ(sent.ExpectComplete(outDir), 3);
  for (const std::string& name : e2e::ListDir(outDir))
    ASSERT_TRUE(fs::RemoveAll(fmt::format("{}/{}", outDir, name)));

  int midWrite = 0, finished = 0, completeFiles = 0;
  std::uniform_int_distribution<std::int64_t> moment(0, full.storeTime.count());
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(fmt::format("kill {}", i + 1));
    DriverRun run = runDriver(outDir, input, microseconds(moment(rng)));
    if (run.done) ++finished;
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
                   "uninterrupted store {} ms; 100 kills: {} before the store finished, {} of them "
                   "leaving a temporary; {} complete files checked, none torn\n",
                   full.storeTime.count() / 1000, 100 - finished, midWrite, completeFiles)
            << std::flush;
  EXPECT_GT(midWrite, 0) << "no kill landed in a write: the test proves nothing";
}

// The real reader, killed while it writes a large submission; its next start
// removes what the kills left: temporaries and copies of nym-client.
TEST_F(FaultReader, KilledMidWriteLeavesOnlyCompleteFiles) {
  std::mt19937_64 rng(seed() + 1);
  const Sent sent(rng, 3 << 20, 2 << 20);
  const std::string alpha = WriteScratchFile("alpha.bin", sent.alpha);
  const std::string beta = WriteScratchFile("beta.bin", sent.beta);
  std::uniform_int_distribution<int> moment(0, 30000);

  std::vector<std::string> leftover;
  int leftTemporaries = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round + 1));
    StartReader();
    std::string address = WaitForStart();
    ASSERT_FALSE(address.empty());
    for (const std::string& name : ListInbox(inbox()).temporaries) {
      EXPECT_THAT(leftover, ::testing::Not(::testing::Contains(name))) << "not removed at start";
    }
    Send(address, sent.body, {alpha, beta});
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (ListInbox(inbox()).temporaries.empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(microseconds(500));
    }
    std::this_thread::sleep_for(microseconds(moment(rng)));
    KillReader();
    sent.ExpectComplete(inbox());
    leftover = ListInbox(inbox()).temporaries;
    leftTemporaries += static_cast<int>(leftover.size());
    // The child dies with the reader; the next one needs its port.
    for (int i = 0; i < 500 && !e2e::ProcessesWith("--id " + id_).empty(); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
  StartReader();
  ASSERT_FALSE(WaitForStart().empty());
  for (const std::string& name : ListInbox(inbox()).temporaries) {
    EXPECT_THAT(leftover, ::testing::Not(::testing::Contains(name))) << "not removed at start";
  }
  StopReader();
  sent.ExpectComplete(inbox());
  std::cout << fmt::format(
                   "3 kills of the reader left {} temporaries, all removed at the next start\n",
                   leftTemporaries)
            << std::flush;
  ExpectNothingLeft();
}

}  // namespace
}  // namespace quorvel::faults
