// SPDX-License-Identifier: GPL-3.0-or-later
// The built quorvel-reader with the loopback client it carries, end to end:
// submissions posted with quorvel-send arrive as files, bad frames are
// dropped or reported, and no extraction directory or child is ever left.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/signal_text.h"
#include "common/unique_fd.h"
#include "mailbox/recipient_text.h"
#include "process_helpers.h"
#include "reader/link/client_process.h"
#include "reader/reader_state.h"
#include "reader_output.h"

namespace quorvel::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kReader = QUORVEL_BINARY_DIR "/src/app/quorvel-reader";
const std::string kSend = QUORVEL_SEND;
constexpr auto kStartTimeout = milliseconds(90000);
constexpr auto kDeliveryTimeout = milliseconds(20000);

class ReaderE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!reader::carriesLoopbackClient()) GTEST_SKIP() << "this build carries a real nym-client";
    static std::atomic<int> counter{0};
    id_ = fmt::format("e2e-{}-{}", ::getpid(), counter++);
    env_.Set("HOME", home_).Set("TMPDIR", tmp_).Set("XDG_RUNTIME_DIR", runtime_);
    for (const char* name : {"NYM_HOME_DIR", "QUORVEL_DEBUG", "QUORVEL_LOOPBACK_PORT_DELAY_MS",
                             "QUORVEL_LOOPBACK_FORM", "QUORVEL_LOOPBACK_SENDER_TAG",
                             "QUORVEL_LOOPBACK_FRAGMENT_BYTES", "QUORVEL_LOOPBACK_CLOSE_AFTER"}) {
      env_.Unset(name);
    }
  }

  void TearDown() override {
    if (reader_) {
      reader_->Signal(SIGKILL);
      reader_->Wait(milliseconds(5000));
    }
  }

  void StartReader(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{kReader, "-id", id_, "-ws-port", std::to_string(port_)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ++runs_;
    reader_ = std::make_unique<Process>(argv, env_, out(), err());
  }

  std::string out() const { return scratch_.Sub(fmt::format("reader{}.out", runs_)); }
  std::string err() const { return scratch_.Sub(fmt::format("reader{}.err", runs_)); }

  // The inbox address, once the reader is listening.
  std::string WaitForStart() {
    std::string address = WaitForReaderStart(out(), err(), kStartTimeout);
    if (address.empty()) return "";
    auto recipient = mailbox::ParseRecipient(address);
    EXPECT_TRUE(recipient) << address << ": " << recipient.error().message();
    return address;
  }

  // The public key that goes with the reader's key file, in hex.
  std::string PublicKeyHex(const std::string& keyFile) { return PublicKeyHexOf(keyFile); }

  void Send(std::vector<std::string> args) {
    args.insert(args.begin(), kSend);
    std::string err;
    EXPECT_EQ(RunToEnd(args, env_, nullptr, &err), 0) << err;
  }

  // The path of the n-th stored submission (1-based), once it is reported.
  std::string WaitForSubmission(int n) {
    return WaitForSubmissionPath(out(), err(), n, kDeliveryTimeout);
  }

  // SIGINT after the start: a clean shutdown. A signal that comes before
  // the console has subscribed to it (it does so right after the banner)
  // still ends the reader at once.
  void StopReader() {
    ASSERT_TRUE(WaitForSignalHandler(reader_->pid(), SIGINT, milliseconds(10000)));
    reader_->Signal(SIGINT);
    std::optional<int> status = reader_->Wait(milliseconds(30000));
    ASSERT_TRUE(status) << "the reader did not stop";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_THAT(ReadText(out()), HasSubstr("\nShutting down.\n"));
    reader_.reset();
  }

  // No extraction directory and no nym-client of this test is left.
  void ExpectNothingLeft() {
    EXPECT_THAT(ListDir(tmp_), IsEmpty());
    std::vector<pid_t> left;
    for (int i = 0; i < 200; ++i) {
      left = ProcessesWith("--id " + id_);
      if (left.empty()) break;
      std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_THAT(left, IsEmpty()) << "a nym-client outlived the reader";
    for (pid_t p : left) ::kill(p, SIGKILL);
  }

  ScratchDir scratch_;
  std::string home_ = scratch_.Sub("home", true);
  std::string tmp_ = scratch_.Sub("tmp", true);
  std::string runtime_ = scratch_.Sub("run", true);
  std::string id_;
  std::uint16_t port_ = FreePort();
  Env env_;
  std::unique_ptr<Process> reader_;
  int runs_ = 0;
};

TEST_F(ReaderE2E, DeliversSubmissionsAndLeavesNothingBehind) {
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  std::string stdoutText = ReadText(out());
  EXPECT_THAT(stdoutText, HasSubstr("loopback stand-in"));
  EXPECT_EQ(stdoutText.find("Nym mixnet connection ready.\n"),
            stdoutText.rfind("Nym mixnet connection ready.\n"));
  EXPECT_TRUE(fs::ReadFile(home_ + "/.nym/clients/" + id_ + "/config/config.toml"));
  // While it runs the executable sits in one private directory, and in the
  // shared runtime directory only the mailbox root is made, empty, so that
  // the confined stand-in can be given it.
  ASSERT_EQ(ListDir(tmp_).size(), 1u);
  EXPECT_THAT(ListDir(runtime_),
              ::testing::ElementsAre(fmt::format("quorvel-loopback-{}", ::geteuid())));
  EXPECT_THAT(ListDir(runtime_ + "/" + ListDir(runtime_)[0]), IsEmpty());

  std::string attachment = scratch_.Sub("notes.txt");
  ASSERT_TRUE(fs::WriteNewFile(attachment, "attached bytes", 0600));
  std::string key = PublicKeyHex(home_ + "/.quorvel-reader/privkey.hex");
  Send({"-to", address, "-key", key, "-m", "Hello\nWorld", attachment});
  std::string path = WaitForSubmission(1);
  EXPECT_EQ(ReadText(path), "Hello\nWorld");
  ASSERT_TRUE(WaitForText(out(), "notes.txt (14 bytes)", kDeliveryTimeout));
  std::string stem = path.substr(0, path.size() - 4);
  EXPECT_EQ(ReadText(stem + "-notes.txt"), "attached bytes");
  EXPECT_THAT(ReadText(out()), HasSubstr("  | Hello\n  | World\n"));

  StopReader();
  EXPECT_EQ(ReadText(err()), "");
  ExpectNothingLeft();
}

TEST_F(ReaderE2E, DataDirectoryHoldsTheClientState) {
  std::string usb = scratch_.Sub("usb");
  std::string elsewhere = scratch_.Sub("elsewhere", true);
  env_.Set("NYM_HOME_DIR", elsewhere);
  StartReader({"-data-dir", usb});
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  EXPECT_TRUE(fs::ReadFile(usb + "/.nym/clients/" + id_ + "/config/config.toml"));
  EXPECT_THAT(ListDir(home_), IsEmpty());
  EXPECT_THAT(ListDir(elsewhere), IsEmpty());

  Send({"-to", address, "-key", PublicKeyHex(usb + "/.quorvel-reader/privkey.hex"), "-m", "usb"});
  std::string path = WaitForSubmission(1);
  EXPECT_EQ(path.rfind(usb + "/quorvel-inbox/", 0), 0u) << path;
  EXPECT_EQ(ReadText(path), "usb");
  StopReader();
  ExpectNothingLeft();
}

// The address is kept beside the key; a start that gets another one (here
// a new identity with the same key) warns that sources need the new one.
TEST_F(ReaderE2E, AddressChangedSinceTheLastRunIsWarned) {
  const std::string kept = home_ + "/.quorvel-reader/quorvel-receive/last-address";
  StartReader();
  const std::string first = WaitForStart();
  ASSERT_FALSE(first.empty());
  StopReader();
  EXPECT_EQ(ReadText(err()), "") << "a first run has nothing to compare";
  EXPECT_EQ(ReadText(kept), first + "\n");
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  StartReader();
  EXPECT_EQ(WaitForStart(), first);
  StopReader();
  EXPECT_EQ(ReadText(err()), "") << "the same address is no change";

  id_ += "-other";
  StartReader();
  const std::string second = WaitForStart();
  ASSERT_FALSE(second.empty());
  ASSERT_NE(second, first);
  StopReader();
  EXPECT_EQ(ReadText(err()),
            fmt::format("Warning: the inbox address has changed since the last run: sources must "
                        "be given the new address {}; {} no longer reaches this reader.\n",
                        second, first));
  EXPECT_EQ(ReadText(kept), second + "\n");
  ExpectNothingLeft();
}

TEST_F(ReaderE2E, MessagePostedWhileNoReaderRunsIsDelivered) {
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  StopReader();

  // Handed over before the address answer, each is stored as it comes.
  std::string key = PublicKeyHex(home_ + "/.quorvel-reader/privkey.hex");
  for (int i = 1; i <= 3; ++i) {
    Send({"-to", address, "-key", key, "-m", fmt::format("sent while offline {}", i)});
  }
  StartReader();
  // The same identity comes back with the same address.
  EXPECT_EQ(WaitForStart(), address);
  std::set<std::string> stored;
  for (int i = 1; i <= 3; ++i) stored.insert(ReadText(WaitForSubmission(i)));
  EXPECT_THAT(stored,
              ElementsAre("sent while offline 1", "sent while offline 2", "sent while offline 3"));
  StopReader();
  EXPECT_EQ(ReadText(err()), "");
  ExpectNothingLeft();
}

// A socket of this test listening on 127.0.0.1:<port>.
fs::UniqueFd ListenOn(std::uint16_t port) {
  fs::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::listen(fd.get(), 16), 0);
  return fd;
}

// Another program listens on the port first: the reader must not take it
// for its nym-client, must say who holds the port, and must leave nothing.
TEST_F(ReaderE2E, PortHeldByAnotherProgram) {
  fs::UniqueFd squatter = ListenOn(port_);
  StartReader();
  std::optional<int> status = reader_->Wait(milliseconds(30000));
  ASSERT_TRUE(status) << "the reader did not give up";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  reader_.reset();
  const std::string errText = ReadText(err());
  EXPECT_THAT(errText,
              HasSubstr(fmt::format("another program holds port {} on 127.0.0.1 (", port_)));
  // The confined receive side cannot look into other processes' files, so
  // it names the user alone, not the program.
  EXPECT_THAT(errText, ::testing::Not(HasSubstr(fmt::format(", pid {}", ::getpid()))));
  EXPECT_THAT(ReadText(out()), ::testing::Not(HasSubstr("connection ready")));
  ExpectNothingLeft();
}

// A second reader, of another home directory, on the port the first one's
// nym-client serves: it names that client and goes, the first runs on.
TEST_F(ReaderE2E, SecondReaderOnTheSamePort) {
  StartReader();
  ASSERT_FALSE(WaitForStart().empty());

  ScratchDir second;
  const std::string secondTmp = second.Sub("tmp", true);
  Env env = env_;
  env.Set("HOME", second.Sub("home", true)).Set("TMPDIR", secondTmp);
  const std::string secondId = id_ + "-second";
  std::string out, err;
  int status = RunToEnd({kReader, "-id", secondId, "-ws-port", std::to_string(port_)}, env, &out,
                        &err, milliseconds(30000));
  EXPECT_EQ(status, 1) << err;
  EXPECT_THAT(err, HasSubstr(fmt::format("another program holds port {} on 127.0.0.1 (", port_)));
  EXPECT_THAT(out, ::testing::Not(HasSubstr("Nym inbox address")));
  EXPECT_THAT(ListDir(secondTmp), IsEmpty());
  EXPECT_THAT(ProcessesWith("--id " + secondId), IsEmpty());

  EXPECT_FALSE(reader_->Wait(milliseconds(0))) << "the first reader ended";
  StopReader();
  ExpectNothingLeft();
}

// A reader started on a data directory another reader receives on (the
// service at login while a window receives) waits, says so once, and takes
// over as soon as the first one ends: it then receives what is sent to it.
TEST_F(ReaderE2E, SecondReaderOnTheDataDirectoryWaitsAndTakesOver) {
  const std::string usb = scratch_.Sub("usb", true);
  const std::string keyFile = usb + "/.quorvel-reader/privkey.hex";
  StartReader({"-data-dir", usb});
  const std::string firstAddress = WaitForStart();
  ASSERT_FALSE(firstAddress.empty());
  // The state for viewers names the receive side, which holds the locks.
  auto state = reader::readLiveReaderState(keyFile);
  ASSERT_TRUE(state && *state) << (state ? "no live state" : state.error().message());
  const reader::ReaderState firstState = **state;
  EXPECT_EQ(firstState.link, reader::ReaderState::Link::kConnected);
  EXPECT_EQ(firstState.address, firstAddress);
  EXPECT_EQ(firstState.publicKeyHex, PublicKeyHex(keyFile));
  EXPECT_EQ(firstState.inbox, usb + "/quorvel-inbox");
  EXPECT_TRUE(firstState.confinement.starts_with("confinement: ")) << firstState.confinement;
  EXPECT_THAT(ChildrenOf(reader_->pid()), ::testing::Contains(firstState.holder));
  std::unique_ptr<Process> first = std::move(reader_);
  ASSERT_TRUE(WaitForSignalHandler(first->pid(), SIGTERM, milliseconds(10000)));

  StartReader({"-data-dir", usb});
  const std::string waiting = "data dir " + usb +
                              " is in use by another quorvel-reader: waiting for it to end, then "
                              "receiving here\n";
  ASSERT_TRUE(WaitForText(out(), waiting, kStartTimeout)) << ReadText(err());
  EXPECT_EQ(ProcessesWith("--id " + id_).size(), 1u) << "the waiting reader started nym-client";
  EXPECT_EQ(reader::readLiveReaderState(keyFile).value(), firstState);

  first->Signal(SIGTERM);
  std::optional<int> status = first->Wait(milliseconds(30000));
  ASSERT_TRUE(status) << "the first reader did not stop";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  const std::string text = ReadText(out());
  EXPECT_TRUE(text.starts_with(waiting)) << text;
  EXPECT_EQ(text.find(waiting, 1), std::string::npos) << "said more than once";

  Send({"-to", address, "-key", PublicKeyHex(usb + "/.quorvel-reader/privkey.hex"), "-m",
        "after the handover"});
  EXPECT_EQ(ReadText(WaitForSubmission(1)), "after the handover");
  state = reader::readLiveReaderState(keyFile);
  ASSERT_TRUE(state && *state);
  EXPECT_NE((*state)->holder, firstState.holder);
  EXPECT_EQ((*state)->address, address);
  EXPECT_GE((*state)->lastArrivalUnix, (*state)->startedUnix);
  StopReader();
  EXPECT_EQ(ReadText(err()), "");
  EXPECT_EQ(reader::readReaderState(keyFile).value()->link, reader::ReaderState::Link::kStopped);
  EXPECT_FALSE(reader::readLiveReaderState(keyFile).value());
  ExpectNothingLeft();
}

// nym-client ends before it opens its port: the reader stops dialling at
// once and says how the client ended.
TEST_F(ReaderE2E, ClientEndingDuringTheDialEndsTheStart) {
  env_.Set("QUORVEL_LOOPBACK_PORT_DELAY_MS", "600000");
  StartReader();
  ASSERT_TRUE(WaitForText(out(), "Connecting to Nym mixnet\n", kStartTimeout)) << ReadText(err());
  std::vector<pid_t> client;
  for (int i = 0; i < 500 && (client = ProcessesWith("run --id " + id_)).empty(); ++i) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_EQ(client.size(), 1u);
  ASSERT_EQ(::kill(client[0], SIGKILL), 0);
  std::optional<int> status = reader_->Wait(milliseconds(10000));
  ASSERT_TRUE(status) << "the reader went on dialling";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  reader_.reset();
  EXPECT_EQ(ReadText(err()),
            fmt::format("quorvel-reader: nym-client was killed by signal 9 (Killed) before opening "
                        "port {} on 127.0.0.1; a nym-client that cannot bind its port usually "
                        "means another program holds it\n",
                        port_));
  ExpectNothingLeft();
}

TEST_F(ReaderE2E, LatePort) {
  env_.Set("QUORVEL_LOOPBACK_PORT_DELAY_MS", "3000");
  auto begin = std::chrono::steady_clock::now();
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  EXPECT_GE(std::chrono::steady_clock::now() - begin, milliseconds(3000));
  std::string text = ReadText(out());
  std::size_t ready = text.find("Nym mixnet connection ready.\n");
  ASSERT_NE(ready, std::string::npos);
  EXPECT_EQ(text.find("Nym mixnet connection ready.\n", ready + 1), std::string::npos);
  StopReader();
  ExpectNothingLeft();
}

TEST_F(ReaderE2E, EveryFrameForm) {
  struct Case {
    const char* form;
    const char* senderTag;
    const char* fragmentBytes;
  };
  std::string big(50000, 'B');
  for (const Case& c : {Case{"binary", "1", "0"}, Case{"json", "0", "0"}, Case{"json", "1", "0"},
                        Case{"binary", "0", "1000"}}) {
    SCOPED_TRACE(
        fmt::format("form {} sender tag {} fragments {}", c.form, c.senderTag, c.fragmentBytes));
    env_.Set("QUORVEL_LOOPBACK_FORM", c.form)
        .Set("QUORVEL_LOOPBACK_SENDER_TAG", c.senderTag)
        .Set("QUORVEL_LOOPBACK_FRAGMENT_BYTES", c.fragmentBytes);
    StartReader();
    std::string address = WaitForStart();
    ASSERT_FALSE(address.empty());
    std::string message = fmt::format("{} {} {}", c.form, c.senderTag, big);
    Send({"-to", address, "-key", PublicKeyHex(home_ + "/.quorvel-reader/privkey.hex"), "-m",
          message});
    EXPECT_EQ(ReadText(WaitForSubmission(1)), message);
    StopReader();
    EXPECT_EQ(ReadText(err()), "");
  }
  ExpectNothingLeft();
}

TEST_F(ReaderE2E, BadFramesAreDroppedOrReported) {
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  std::string key = PublicKeyHex(home_ + "/.quorvel-reader/privkey.hex");

  // Unreadable: dropped without a word.
  for (const std::string& frame :
       {std::string("\x01\x02 bad sender-tag flag"), std::string(R"({"type":"Received"})"),
        std::string("\x00\x01", 2) + "an error response", std::string(" {}")}) {
    std::string file = scratch_.Sub("frame");
    (void)fs::RemoveAll(file);
    ASSERT_TRUE(fs::WriteNewFile(file, frame, 0600));
    Send({"-to", address, "-raw", file});
  }
  // Larger than the reader takes: one receive error.
  std::string oversized = scratch_.Sub("oversized");
  ASSERT_TRUE(fs::WriteNewFile(oversized, std::string(40u << 20, '\x01'), 0600));
  Send({"-to", address, "-raw", oversized});
  (void)fs::RemoveAll(oversized);
  // Sealed to another key: a decryption failure.
  Send({"-to", address, "-key", std::string(63, '1') + "2", "-m", "not for this reader"});
  Send({"-to", address, "-key", key, "-m", "still works"});

  EXPECT_EQ(ReadText(WaitForSubmission(1)), "still works");
  std::vector<std::string> errors = Lines(ReadText(err()));
  ASSERT_EQ(errors.size(), 2u) << ReadText(err());
  EXPECT_THAT(errors[0], ::testing::StartsWith("ws recv: "));
  EXPECT_THAT(errors[1], ::testing::StartsWith("decrypt failed: gcm open: "));
  StopReader();
  ExpectNothingLeft();
}

TEST_F(ReaderE2E, ShutdownSignalDuringStart) {
  // The client never opens its port within the test: the reader waits in
  // its connection attempts with the child running.
  env_.Set("QUORVEL_LOOPBACK_PORT_DELAY_MS", "600000");
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(SignalText(sig));
    StartReader();
    ASSERT_TRUE(WaitForText(out(), "Connecting to Nym mixnet\n", kStartTimeout)) << ReadText(err());
    for (int i = 0; i < 500 && ProcessesWith("run --id " + id_).empty(); ++i) {
      std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_FALSE(ProcessesWith("run --id " + id_).empty());
    reader_->Signal(sig);
    std::optional<int> status = reader_->Wait(milliseconds(10000));
    ASSERT_TRUE(status);
    // As after the start: an orderly end with status 0.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_THAT(ReadText(out()),
                ::testing::EndsWith("Connecting to Nym mixnet\n\nShutting down.\n"));
    EXPECT_EQ(ReadText(err()), "");
    reader_.reset();
    ExpectNothingLeft();
  }
}

}  // namespace
}  // namespace quorvel::e2e
