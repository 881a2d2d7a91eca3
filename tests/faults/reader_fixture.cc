// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "common/fs.h"
#include "reader/link/client_process.h"
#include "reader/store/storage_write.h"
#include "reader_output.h"

namespace quorvel::faults {

using e2e::ListDir;
using e2e::ReadText;
using ::testing::IsEmpty;

namespace {

// The test-limits build is chosen once UseLinkLimits was called, unless program_ names another
// binary.
const std::string kReader = QUORVEL_BINARY_DIR "/src/app/quorvel-reader";
const std::string kReaderWithLimits = QUORVEL_BINARY_DIR "/tests/faults/quorvel-reader-test-limits";
const std::string kSendTool = QUORVEL_SEND;
// A start may take up to 90 s and each delivery up to 30 s.
constexpr auto kStartTimeout = milliseconds(90000);
constexpr auto kDeliveryTimeout = milliseconds(30000);
// This is the uid and gid that RunUnprivileged hands the scratch tree to, and that every command
// it prefixes runs as.
constexpr uid_t kNobody = 65534;

// Runs a recursive chown through the shell; a nonzero status fails the test and returns from this
// helper only, not from its caller.
void chownTree(const std::string& dir, uid_t uid) {
  std::string cmd = fmt::format("chown -R {}:{} '{}'", uid, uid, dir);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace

// Splits the inbox by the storage temp prefix into temporaries and finals, keeping the order
// ListDir gives.
InboxListing ListInbox(const std::string& dir) {
  InboxListing l;
  for (std::string& name : ListDir(dir)) {
    (name.starts_with(reader::kTempPrefix) ? l.temporaries : l.finals).push_back(std::move(name));
  }
  return l;
}

void FaultReader::SetUp() {
  if (!reader::carriesLoopbackClient()) GTEST_SKIP() << "this build carries a real nym-client";
  // The id is built from the pid and a counter shared within the process, so it differs across
  // test processes and fixtures, and the "--id" searches find only this test's processes.
  static std::atomic<int> counter{0};
  id_ = fmt::format("faults-{}-{}", ::getpid(), counter++);
  uid_ = ::getuid();
  env_.Set("HOME", home_).Set("TMPDIR", tmp_).Set("XDG_RUNTIME_DIR", runtime_);
  // Variables that steer the reader or the loopback client are unset so that none leaks in from
  // the caller's environment; tests set the ones they need after SetUp.
  for (const char* name :
       {"NYM_HOME_DIR", "QUORVEL_DEBUG", "QUORVEL_LOOPBACK_PORT_DELAY_MS", "QUORVEL_LOOPBACK_FORM",
        "QUORVEL_LOOPBACK_SENDER_TAG", "QUORVEL_LOOPBACK_FRAGMENT_BYTES",
        "QUORVEL_LOOPBACK_CLOSE_AFTER", "QUORVEL_LOOPBACK_STALL_BYTES",
        "QUORVEL_LOOPBACK_STALLED_MARK", "QUORVEL_TEST_LINK_LIMITS",
        "QUORVEL_LOOPBACK_DROP_AFTER_ANSWER", "QUORVEL_LOOPBACK_RUN_FAILS",
        "QUORVEL_LOOPBACK_OFFICIAL", "QUORVEL_LOOPBACK_INIT_FAILS", "QUORVEL_LOOPBACK_RUN_SIGNAL",
        "QUORVEL_TEST_LANDLOCK_ABI", "QUORVEL_TEST_CONFINE_OFF"}) {
    env_.Unset(name);
  }
}

void FaultReader::TearDown() {
  // Kills the reader if a test left it running, then any process still carrying this id, such as a
  // client it started.
  if (reader_) KillReader();
  for (pid_t p : e2e::ProcessesWith("--id " + id_)) ::kill(p, SIGKILL);
}

void FaultReader::RunUnprivileged() {
  // Acts only as root: later commands are prefixed with setpriv as kNobody, the scratch tree is
  // handed to that uid so they can write there, and uid_ follows so MailboxOf and WriteScratchFile
  // use it.
  if (::geteuid() != 0) return;
  asUser_ = {"/usr/bin/setpriv", fmt::format("--reuid={}", kNobody),
             fmt::format("--regid={}", kNobody), "--clear-groups"};
  uid_ = kNobody;
  chownTree(scratch_.path(), kNobody);
}

// Must come before StartReader, which reads limits_ to pick the binary.
void FaultReader::UseLinkLimits(const std::string& limits) {
  env_.Set("QUORVEL_TEST_LINK_LIMITS", limits);
  limits_ = true;
}

// Both paths follow runs_, so each start writes fresh files and these name the latest run's; the
// first start uses reader1.out.
std::string FaultReader::out() const { return scratch_.Sub(fmt::format("reader{}.out", runs_)); }
std::string FaultReader::err() const { return scratch_.Sub(fmt::format("reader{}.err", runs_)); }

// argv is launcher_, then asUser_, then the reader with its id and port, then extraArgs_.
void FaultReader::StartReader(bool ownGroup) {
  std::vector<std::string> argv = launcher_;
  argv.insert(argv.end(), asUser_.begin(), asUser_.end());
  const std::string& program =
      !program_.empty() ? program_ : (limits_ ? kReaderWithLimits : kReader);
  for (const std::string& a :
       {program, std::string("-id"), id_, std::string("-ws-port"), std::to_string(port_)}) {
    argv.push_back(a);
  }
  argv.insert(argv.end(), extraArgs_.begin(), extraArgs_.end());
  // runs_ moves before out() and err() are read, so this run gets new files.
  ++runs_;
  reader_ = std::make_unique<e2e::Process>(argv, env_, out(), err(), ownGroup, stdin_);
}

std::string FaultReader::WaitForStart() {
  return e2e::WaitForReaderStart(out(), err(), kStartTimeout);
}

void FaultReader::Send(const std::string& address, const std::string& message,
                       const std::vector<std::string>& files) {
  // The counter is shared by every fixture in the process, so message files never reuse a name.
  static std::atomic<int> sent{0};
  std::string messageFile = WriteScratchFile(fmt::format("message{}", sent++), message);
  std::vector<std::string> argv = asUser_;
  for (const std::string& a :
       {kSendTool, std::string("-to"), address, std::string("-key"),
        e2e::PublicKeyHexOf(keyFile_.empty() ? home_ + "/.quorvel-reader/privkey.hex" : keyFile_),
        std::string("-message-file"), messageFile}) {
    argv.push_back(a);
  }
  argv.insert(argv.end(), files.begin(), files.end());
  std::string errText;
  // A failed send is recorded but the test goes on, and the message file is removed either way.
  EXPECT_EQ(e2e::RunToEnd(argv, env_, nullptr, &errText), 0) << errText;
  (void)fs::RemoveAll(messageFile);
}

void FaultReader::SendRaw(const std::string& address, const std::string& frameFile) {
  std::vector<std::string> argv = asUser_;
  for (const std::string& a :
       {kSendTool, std::string("-to"), address, std::string("-raw"), frameFile}) {
    argv.push_back(a);
  }
  std::string errText;
  EXPECT_EQ(e2e::RunToEnd(argv, env_, nullptr, &errText), 0) << errText;
}

std::string FaultReader::WaitForSubmission(int n) {
  return e2e::WaitForSubmissionPath(out(), err(), n, kDeliveryTimeout);
}

void FaultReader::StopReader() {
  // SIGINT is sent only once the reader handles it, because earlier its default action would end
  // the process and the exit-status check would fail.
  ASSERT_TRUE(e2e::WaitForSignalHandler(reader_->pid(), SIGINT, milliseconds(10000)));
  reader_->Signal(SIGINT);
  std::optional<int> status = reader_->Wait(milliseconds(30000));
  ASSERT_TRUE(status) << "the reader did not stop";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_THAT(ReadText(out()), ::testing::HasSubstr("\nShutting down.\n"));
  reader_.reset();
}

void FaultReader::KillReader() {
  reader_->Signal(SIGKILL);
  // Waits up to 10 s for the killed reader to be reaped.
  EXPECT_TRUE(reader_->Wait(milliseconds(10000)));
  reader_.reset();
}

void FaultReader::ExpectNothingLeft() {
  EXPECT_THAT(ListDir(tmp_), IsEmpty());
  std::vector<pid_t> left;
  // Polls up to 200 times 20 ms apart, 4 s in all, for every process with this id to exit.
  for (int i = 0; i < 200; ++i) {
    left = e2e::ProcessesWith("--id " + id_);
    if (left.empty()) break;
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_THAT(left, IsEmpty()) << "a nym-client outlived the reader";
}

std::string FaultReader::MailboxOf(const std::string& address) const {
  // The mailbox sits under runtime_ per uid and is named by the address up to its first dot:
  // abc.xyz gives .../abc, and an address with no dot is used whole.
  return fmt::format("{}/quorvel-loopback-{}/{}", runtime_, uid_,
                     address.substr(0, address.find('.')));
}

pid_t FaultReader::ClientPid() const {
  // The "run --id" match picks the client rather than the reader; exactly one is expected, and -1
  // comes back when none is found.
  std::vector<pid_t> pids = e2e::ProcessesWith("run --id " + id_);
  EXPECT_EQ(pids.size(), 1u);
  return pids.empty() ? -1 : pids[0];
}

pid_t FaultReader::WaitForClientOtherThan(pid_t old) const {
  // Polls up to 1000 times 20 ms apart, 20 s in all, and records a failure and returns -1 when no
  // other pid appears.
  for (int i = 0; i < 1000; ++i) {
    for (pid_t p : e2e::ProcessesWith("run --id " + id_)) {
      if (p != old) return p;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  ADD_FAILURE() << "no new nym-client";
  return -1;
}

std::string FaultReader::WriteScratchFile(const std::string& name, const std::string& data) {
  std::string p = scratch_.Sub(name);
  (void)fs::RemoveAll(p);
  EXPECT_TRUE(fs::WriteNewFile(p, data, 0644));
  if (!asUser_.empty()) {
    EXPECT_EQ(::chown(p.c_str(), uid_, uid_), 0);
  }
  return p;
}

}  // namespace quorvel::faults
