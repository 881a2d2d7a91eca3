// SPDX-License-Identifier: GPL-3.0-or-later
// The real reader with its loopback stand-in doing what the official
// nym-client does under the confinement (SQLite stores in WAL mode, a sort
// spilled to a temporary file, TLS roots, a name lookup, worker threads
// sized by the CPU limit), a $TMPDIR that cannot run programs, and what the
// reader says when the client stops before it opens its port.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/unique_fd.h"
#include "process_helpers.h"
#include "tests/faults/reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// SQLite's file header gives the write and read versions at bytes 18 and
// 19: 2 for WAL.
bool inWalMode(const std::string& db) {
  std::ifstream in(db, std::ios::binary);
  char header[20] = {};
  return in.read(header, sizeof header) && header[18] == 2 && header[19] == 2;
}

int exitStatus(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

class OfficialClient : public FaultReader, public ::testing::WithParamInterface<bool> {};

TEST_P(OfficialClient, DeliversUnderTheConfinement) {
  std::string base = home_;
  if (GetParam()) {
    base = scratch_.Sub("data");
    extraArgs_ = {"-data-dir", base};
    keyFile_ = base + "/.quorvel-reader/privkey.hex";
  }
  env_.Set("QUORVEL_LOOPBACK_OFFICIAL", "1");
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty()) << e2e::ReadText(err());
  EXPECT_THAT(e2e::ReadText(out()), HasSubstr("nym-client: Landlock ABI "));
  Send(address, "by the official client's ways");
  EXPECT_EQ(e2e::ReadText(WaitForSubmission(1)), "by the official client's ways");

  const std::string data = fmt::format("{}/.nym/clients/{}/data/", base, id_);
  for (const char* store : {"persistent_reply_store.sqlite", "gateways_registrations.sqlite"})
    EXPECT_TRUE(inWalMode(data + store)) << store;
  // Its temporary files went to its own directory beside its copy.
  const std::vector<std::string> extractions = e2e::ListDir(tmp_);
  ASSERT_EQ(extractions.size(), 1u);
  EXPECT_THAT(e2e::ListDir(tmp_ + "/" + extractions[0]),
              ::testing::UnorderedElementsAre("nym-client", "tmp"));
  if (GetParam()) {
    EXPECT_THAT(e2e::ListDir(home_), IsEmpty()) << "written outside -data-dir";
  }
  StopReader();
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(DataDir, OfficialClient, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "WithDataDir" : "InHome"; });

// Runs the reader with a noexec tmpfs mounted over each of `dirs`, in a
// user and mount namespace of its own.
class NoexecTmp : public FaultReader {
 protected:
  void SetUp() override {
    FaultReader::SetUp();
    if (IsSkipped()) return;
    std::string said;
    const int made = e2e::RunToEnd(
        {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", "mount -t tmpfs -o noexec tmpfs \"$0\"", tmp_},
        env_, nullptr, &said);
    if (made != 0)
      GTEST_SKIP() << "no noexec tmpfs in a mount namespace of the test's own: " << said;
  }

  void MountNoexecOver(const std::vector<std::string>& dirs) {
    std::string mounts;
    for (std::size_t i = 0; i < dirs.size(); ++i)
      mounts += fmt::format("mount -t tmpfs -o noexec,mode=0700 tmpfs \"${}\" && ", i + 1);
    launcher_ = {"/usr/bin/unshare",
                 "-rm",
                 "/bin/sh",
                 "-c",
                 mounts + "shift " + std::to_string(dirs.size()) + " && exec \"$@\"",
                 "sh"};
    launcher_.insert(launcher_.end(), dirs.begin(), dirs.end());
  }
};

TEST_F(NoexecTmp, TheClientRunsFromTheRuntimeDirectoryInstead) {
  MountNoexecOver({tmp_});
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty()) << e2e::ReadText(err());
  EXPECT_THAT(e2e::ListDir(runtime_), Contains(StartsWith("quorvel-reader-")));
  Send(address, "past a noexec /tmp");
  EXPECT_EQ(e2e::ReadText(WaitForSubmission(1)), "past a noexec /tmp");
  StopReader();
  EXPECT_THAT(e2e::ListDir(runtime_), Not(Contains(StartsWith("quorvel-reader-"))));
  ExpectNothingLeft();
}

TEST_F(NoexecTmp, NoPlaceThatCanRunItIsSaidPlainly) {
  MountNoexecOver({tmp_, runtime_, home_});
  StartReader();
  const std::optional<int> status = reader_->Wait(milliseconds(60000));
  ASSERT_TRUE(status) << "the reader runs";
  EXPECT_EQ(exitStatus(status), 1);
  reader_.reset();
  EXPECT_THAT(e2e::ReadText(err()),
              AllOf(HasSubstr(fmt::format("cannot run nym-client from {}: its file system is "
                                          "mounted noexec; {}: its file system is mounted noexec",
                                          tmp_, runtime_)),
                    HasSubstr("set TMPDIR to a private directory whose file system can run "
                              "programs")));
}

// A socket on 127.0.0.1:`port` of this process: listening, so that the
// reader can find who holds it, or only bound, which it cannot see.
fs::UniqueFd holdPort(std::uint16_t port, bool listening) {
  fs::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  if (listening) {
    EXPECT_EQ(::listen(fd.get(), 4), 0);
  }
  return fd;
}

enum class Port { kFree, kBound, kListening };

// What the reader says when the client stops early: the client's words
// first, the port guessed at only when it said nothing and no holder is
// found, what the kernel refused it named, and an init that failed said
// after the run.
TEST_F(FaultReader, ClientThatStopsEarlyIsSaidInItsOwnWords) {
  const std::string where = fmt::format("before opening port {} on 127.0.0.1", port_);
  const std::string guess = "usually means another program holds it";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    Port port;
    std::vector<std::string> said;
    std::vector<std::string> notSaid;
  };
  const Case cases[] = {
      {"run said something, port free",
       {{"QUORVEL_LOOPBACK_RUN_FAILS", "error: the gateway refused us"}},
       Port::kFree,
       {"nym-client said: quorvel-loopback-client: error: the gateway refused us; it exited with "
        "status 1 " +
        where + "\n"},
       {guess, "LOOPBACK STAND-IN"}},
      {"run said nothing, port free",
       {{"QUORVEL_LOOPBACK_RUN_FAILS", ""}},
       Port::kFree,
       {"nym-client exited with status 1 " + where + "; a nym-client that cannot bind its port " +
        guess + "\n"},
       {"said:"}},
      {"run said something, port held where it cannot be seen",
       {},
       Port::kBound,
       {"nym-client said: quorvel-loopback-client: ",
        "\nquorvel-loopback-client: bind error on 127.0.0.1:",
        "; it exited with status 1 " + where + "\n"},
       {guess}},
      {"run said nothing, port held by a listener",
       {{"QUORVEL_LOOPBACK_RUN_FAILS", ""}},
       Port::kListening,
       {fmt::format("another program holds port {} on 127.0.0.1 (user ", port_)},
       {guess}},
      {"init said something, run then failed",
       {{"QUORVEL_LOOPBACK_INIT_FAILS", "error: no gateway could be reached"}},
       Port::kFree,
       {"nym-client said: ",
        "; it exited with status 1 " + where +
            ": nym-client init said: "
            "quorvel-loopback-client: error: no gateway could be reached; it exited with status 1"},
       {guess}},
      {"init said nothing, run then failed",
       {{"QUORVEL_LOOPBACK_INIT_FAILS", ""}},
       Port::kFree,
       {"; it exited with status 1 " + where + ": nym-client init exited with status 1\n"},
       {guess}},
      {"the kernel refused a file and the client says so",
       {{"QUORVEL_LOOPBACK_RUN_FAILS",
         "Error: open /home/u/.config: Permission denied (os error 13)"}},
       Port::kFree,
       {"Permission denied (os error 13); it exited with status 1 " + where +
        "; the kernel refused it access to a file or directory (EACCES"},
       {guess}},
      {"a seccomp kill",
       {{"QUORVEL_LOOPBACK_RUN_SIGNAL", "31"}},
       Port::kFree,
       {"nym-client was killed by signal 31 (Bad system call) " + where +
        "; the kernel refused it a system call (SIGSYS"},
       {guess}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"QUORVEL_LOOPBACK_RUN_FAILS", "QUORVEL_LOOPBACK_INIT_FAILS",
                             "QUORVEL_LOOPBACK_RUN_SIGNAL"})
      env_.Unset(name);
    for (const auto& [name, value] : c.env) env_.Set(name, value);
    // A fresh identity each time: an init that fails makes none.
    id_ = fmt::format("{}-{}", id_.substr(0, id_.rfind('-')), runs_);
    fs::UniqueFd held;
    if (c.port != Port::kFree) held = holdPort(port_, c.port == Port::kListening);
    StartReader();
    const std::optional<int> status = reader_->Wait(milliseconds(60000));
    ASSERT_TRUE(status) << "the reader runs";
    EXPECT_EQ(exitStatus(status), 1);
    reader_.reset();
    const std::string text = e2e::ReadText(err());
    for (const std::string& s : c.said) EXPECT_THAT(text, HasSubstr(s));
    for (const std::string& s : c.notSaid) EXPECT_THAT(text, Not(HasSubstr(s)));
    ExpectNothingLeft();
  }
}

}  // namespace
}  // namespace quorvel::faults
