// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built quorvel-reader as a process: what the user sees on the two
// streams and the exit status.
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "expected_usage.h"

#include "common/fs.h"
#include "common/unique_fd.h"
#include "process_helpers.h"

extern char** environ;

namespace {

const std::string kBinary = QUORVEL_BINARY_DIR "/src/app/quorvel-reader";

std::string usage(const std::string& program) { return readerUsage(program); }

std::string readFile(const std::string& p) { return quorvel::fs::ReadFile(p).value_or(""); }

// One run of the program with its output in files of a private directory.
class Program {
 public:
  // Runs `binary` with `args`, invoked as `argv0`; `home` empty means HOME unset.
  Program(std::vector<std::string> args, const std::string& home, std::string argv0 = kBinary,
          const std::string& binary = kBinary)
      : Program(std::move(args), home, {}, std::move(argv0), binary) {}
  // The same with `extraEnv` added and, unless empty, standard output going
  // to `stdoutPath` (a FIFO, for instance) instead of a file of its own.
  Program(std::vector<std::string> args, const std::string& home,
          const std::vector<std::string>& extraEnv, std::string argv0 = kBinary,
          const std::string& binary = kBinary, const std::string& stdoutPath = "") {
    std::string tmpl = ::testing::TempDir() + "quorvel-proc-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return;
    dir_ = tmpl;

    std::vector<std::string> env;
    const auto overridden = [&](std::string_view kv) {
      for (const std::string& x : extraEnv) {
        if (kv.substr(0, kv.find('=') + 1) == x.substr(0, x.find('=') + 1)) return true;
      }
      return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view kv = *e;
      if (kv.starts_with("HOME=") || kv.starts_with("QUORVEL_DEBUG=") || overridden(kv)) continue;
      env.emplace_back(kv);
    }
    if (!home.empty()) env.push_back("HOME=" + home);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());

    args.insert(args.begin(), std::move(argv0));
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    const std::string stdoutTo = stdoutPath.empty() ? out() : stdoutPath;
    posix_spawn_file_actions_addopen(&fa, 1, stdoutTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, binary.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      wait();
    }
    if (!dir_.empty()) (void)quorvel::fs::RemoveAll(dir_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& dir() const { return dir_; }
  std::string stdoutText() const { return readFile(out()); }
  std::string stderrText() const { return readFile(err()); }
  void signal(int sig) const { kill(pid_, sig); }

  // The wait status once the program has ended.
  int wait() {
    if (!status_) {
      int st = 0;
      while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
      }
      status_ = st;
    }
    return *status_;
  }
  bool exited() {
    if (status_) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    return status_.has_value();
  }

 private:
  std::string out() const { return dir_ + "/stdout"; }
  std::string err() const { return dir_ + "/stderr"; }

  std::string dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(Process, HelpPrintsUsageAndExitsZero) {
  for (const char* flag : {"-h", "--help"}) {
    Program r({flag, "-nope"}, "/nonexistent");
    ASSERT_TRUE(r.started());
    EXPECT_EQ(exitCode(r.wait()), 0) << flag;
    EXPECT_EQ(r.stderrText(), usage(kBinary)) << flag;
    EXPECT_EQ(r.stdoutText(), "") << flag;
  }
}

// -version answers before anything else runs: no home directory needed.
TEST(Process, VersionPrintedAndExitsZero) {
  Program r({"-version"}, "");
  ASSERT_TRUE(r.started());
  EXPECT_EQ(exitCode(r.wait()), 0);
  EXPECT_THAT(r.stdoutText(), ::testing::MatchesRegex("quorvel-reader [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(r.stderrText(), "");
}

TEST(Process, UsageNamesProgramAsInvoked) {
  Program r({"-help"}, "/nonexistent", "./qr");
  ASSERT_TRUE(r.started());
  EXPECT_EQ(exitCode(r.wait()), 0);
  EXPECT_EQ(r.stderrText(), usage("./qr"));
}

TEST(Process, ParseErrorsExitTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-ws-port", "19x"}, "invalid value \"19x\" for flag -ws-port: parse error"},
      {{"-gui=bogus"}, "invalid boolean value \"bogus\" for -gui: parse error"},
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"-out"}, "flag needs an argument: -out"},
      {{"---x"}, "bad flag syntax: ---x"},
  };
  for (const auto& c : cases) {
    Program r(c.args, "");
    ASSERT_TRUE(r.started());
    EXPECT_EQ(exitCode(r.wait()), 2) << c.message;
    EXPECT_EQ(r.stderrText(), std::string(c.message) + "\n" + usage(kBinary));
    EXPECT_EQ(r.stdoutText(), "");
  }
}

// Without HOME or -data-dir the console mode fails its start; that shows the
// options were taken as console mode and that the failure is reported.
TEST(Process, FailedStartExitsOneWithReason) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"extra", "-gui"}, {"-gui=false"}, {"--", "-nope"}, {"-out", "-gui", "-", "-h"}}) {
    Program r(args, "");
    ASSERT_TRUE(r.started());
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(exitCode(r.wait()), 1) << shown;
    EXPECT_EQ(r.stderrText(), "quorvel-reader: home dir: $HOME is not defined\n") << shown;
    EXPECT_EQ(r.stdoutText(), "") << shown;
  }
}

// A data directory on a drive that is not mounted: nothing is made on the
// host, neither the directory nor a key.
TEST(Process, DataDirOnMissingDriveRefused) {
  std::string tmpl = ::testing::TempDir() + "quorvel-media-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string dataDir = tmpl + "/stick/quorvel";
  Program r({"-data-dir", dataDir}, tmpl);
  ASSERT_TRUE(r.started());
  EXPECT_EQ(exitCode(r.wait()), 1);
  EXPECT_EQ(r.stderrText(), "quorvel-reader: data dir " + dataDir +
                                " cannot be reached (is the drive mounted?): stat " + tmpl +
                                "/stick: no such file or directory\n");
  struct stat st;
  EXPECT_NE(stat((tmpl + "/stick").c_str(), &st), 0);
  EXPECT_NE(stat((tmpl + "/.quorvel-reader").c_str(), &st), 0);
  (void)quorvel::fs::RemoveAll(tmpl);
}

int freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(s);
  return port;
}

std::string between(const std::string& text, const std::string& before, char end) {
  auto at = text.find(before);
  if (at == std::string::npos) return "";
  at += before.size();
  return text.substr(at, text.find(end, at) - at);
}

// The reader's output pipe closes (the terminal or the log reader went
// away): the reader goes on storing whole submissions and still ends
// cleanly, leaving no copy of nym-client behind.
TEST(Process, ClosedOutputPipeKeepsStoring) {
  std::string tmpl = ::testing::TempDir() + "quorvel-pipe-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string data = tmpl + "/data", tmp = tmpl + "/tmp", fifo = tmpl + "/out";
  ASSERT_TRUE(quorvel::fs::MkdirAll(data, 0700));
  ASSERT_TRUE(quorvel::fs::MkdirAll(tmp, 0700));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(rd, 0);
  Program r({"-data-dir", data, "-ws-port", std::to_string(freePort())}, data, {"TMPDIR=" + tmp},
            kBinary, kBinary, fifo);
  ASSERT_TRUE(r.started());

  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (out.find("Press Ctrl+C to quit.\n") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << out << r.stderrText();
    ASSERT_FALSE(r.exited()) << out << r.stderrText();
    char buf[4096];
    ssize_t n = read(rd, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(quorvel::e2e::WaitForSignalHandler(r.pid(), SIGTERM, std::chrono::seconds(10)));
  close(rd);

  const std::string address = between(out, "Nym inbox address: ", '\n');
  const std::string key = between(out, "Public key (deploy in quorvel-server): ", '\n');
  ASSERT_TRUE(quorvel::fs::WriteNewFile(tmpl + "/a.bin", "first", 0600));
  ASSERT_TRUE(quorvel::fs::WriteNewFile(tmpl + "/b.bin", "second", 0600));
  const std::string sender = QUORVEL_BINARY_DIR "/tools/send/quorvel-send";
  Program send({"-to", address, "-key", key, "-m", "hello", tmpl + "/a.bin", tmpl + "/b.bin"}, data,
               sender, sender);
  ASSERT_EQ(exitCode(send.wait()), 0) << send.stderrText();

  const std::string inbox = data + "/quorvel-inbox";
  const auto stored = [&] {
    int n = 0;
    for (const char* suffix : {"-a.bin", "-b.bin"}) {
      DIR* d = opendir(inbox.c_str());
      if (d == nullptr) return false;
      while (dirent* e = readdir(d)) {
        if (std::string_view(e->d_name).ends_with(suffix)) ++n;
      }
      closedir(d);
    }
    return n == 2;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!stored() && !r.exited() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(r.exited()) << "the reader ended: status " << r.wait() << r.stderrText();
  ASSERT_TRUE(stored()) << r.stderrText();

  r.signal(SIGTERM);
  EXPECT_EQ(exitCode(r.wait()), 0) << r.stderrText();
  DIR* d = opendir(tmp.c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> left;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') left.emplace_back(e->d_name);
  }
  closedir(d);
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  (void)quorvel::fs::RemoveAll(tmpl);
}

// A reader running against the nym-client it carries, past its banner.
class Running : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-data-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    data_ = tmpl;
    std::vector<std::string> args = arguments();
    for (const std::string& a :
         {std::string("-data-dir"), data_, std::string("-ws-port"), std::to_string(freePort())}) {
      args.push_back(a);
    }
    reader_.emplace(args, data_, environment());
    ASSERT_TRUE(reader_->started());
    banner_ =
        "quorvel-reader listening -- submissions saved to " + inbox() + "\nPress Ctrl+C to quit.\n";
    if (!waitForStdout(banner_)) {
      if (reader_->exited() && reader_->stderrText().find("not built yet") != std::string::npos) {
        GTEST_SKIP() << "the reader core cannot start yet: " << reader_->stderrText();
      }
      FAIL() << "no banner: " << reader_->stdoutText() << reader_->stderrText();
    }
    // The reader takes over SIGINT, SIGTERM and SIGHUP, one after the
    // other, just after its banner; until then they end it at once, as they
    // should.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      ASSERT_TRUE(quorvel::e2e::WaitForSignalHandler(reader_->pid(), sig,
                                                     std::chrono::milliseconds(10000)));
    }
  }
  void TearDown() override {
    // A graceful end, so that the reader kills its nym-client.
    if (reader_ && reader_->started() && !reader_->exited()) {
      reader_->signal(SIGTERM);
      reader_->wait();
    }
    reader_.reset();
    (void)quorvel::fs::RemoveAll(data_);
  }

  // The options before the data directory and port.
  virtual std::vector<std::string> arguments() { return {}; }
  // Variables added to the reader's environment.
  virtual std::vector<std::string> environment() { return {}; }
  // The inbox as the banner names it.
  virtual std::string inbox() { return data_ + "/quorvel-inbox"; }

  // Sends `message` with `files` to the running reader.
  void send(const std::string& message, const std::vector<std::string>& files = {}) {
    const std::string out = reader_->stdoutText();
    const std::string address = between(out, "Nym inbox address: ", '\n');
    const std::string key = between(out, "Public key (deploy in quorvel-server): ", '\n');
    ASSERT_FALSE(address.empty()) << out;
    std::vector<std::string> args = {"-to", address, "-key", key, "-m", message};
    args.insert(args.end(), files.begin(), files.end());
    const std::string sender = QUORVEL_BINARY_DIR "/tools/send/quorvel-send";
    Program sent(args, data_, sender, sender);
    ASSERT_TRUE(sent.started());
    ASSERT_EQ(exitCode(sent.wait()), 0) << sent.stderrText();
  }
  // How often `text` is on standard output.
  int countStdout(const std::string& text) {
    const std::string out = reader_->stdoutText();
    int n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }

  template <class Done>
  bool waitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
      if (reader_->exited() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  bool waitForStdout(const std::string& text) {
    return waitFor([&] { return reader_->stdoutText().find(text) != std::string::npos; });
  }

  std::string data_;
  std::optional<Program> reader_;
  std::string banner_;
};

// A closed terminal ends the run as Ctrl+C does.
TEST_F(Running, HangUpEndsRunWithZero) {
  reader_->signal(SIGHUP);
  EXPECT_EQ(exitCode(reader_->wait()), 0) << reader_->stderrText();
  EXPECT_TRUE(reader_->stdoutText().ends_with(banner_ + "\nShutting down.\n"))
      << reader_->stdoutText();
}

// Ctrl+C: the shutdown completes with status 0.
TEST_F(Running, ShutdownSignalEndsRunWithZero) {
  reader_->signal(SIGINT);
  EXPECT_EQ(exitCode(reader_->wait()), 0) << reader_->stderrText();
  EXPECT_TRUE(reader_->stdoutText().ends_with(banner_ + "\nShutting down.\n"))
      << reader_->stdoutText();
}

// A second reader on the same data directory or inbox waits, saying so
// once, before it touches anything (the first one's temporary file stays
// and no key is loaded), and a stop ends the wait at once and cleanly.
TEST_F(Running, SecondReaderOnTheSameDirectoriesWaitsUntouchedUntilStopped) {
  const std::string temp = data_ + "/quorvel-inbox/.quorvel-tmp-abc123";
  ASSERT_TRUE(quorvel::fs::WriteNewFile(temp, "half", 0600));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-data-dir", data_},
        std::vector<std::string>{"-out", data_ + "/quorvel-inbox"}}) {
    Program second(args, data_ + "/other-home");
    ASSERT_TRUE(second.started());
    const std::string what =
        args[0] == "-data-dir" ? "data dir " + data_ : "inbox " + data_ + "/quorvel-inbox";
    const std::string waiting =
        what + " is in use by another quorvel-reader: waiting for it to end, then receiving here\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (second.stdoutText().find(waiting) == std::string::npos && !second.exited() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(quorvel::e2e::WaitForSignalHandler(second.pid(), SIGTERM,
                                                   std::chrono::milliseconds(10000)));
    second.signal(SIGTERM);
    EXPECT_EQ(exitCode(second.wait()), 0) << second.stderrText();
    EXPECT_EQ(second.stdoutText(), waiting + "\nShutting down.\n");
    EXPECT_EQ(second.stderrText(), "");
  }
  EXPECT_EQ(readFile(temp), "half");
  EXPECT_FALSE(reader_->exited()) << "the first reader ended";
}

// Submitters' bytes reach the terminal with their control characters and
// hidden reordering made visible, on every stream; stored names have them
// replaced, and no preview line can pass for a line of the reader's own.
TEST_F(Running, SubmissionShownTerminalSafe) {
  const std::string out = reader_->stdoutText();
  const std::string address = between(out, "Nym inbox address: ", '\n');
  const std::string key = between(out, "Public key (deploy in quorvel-server): ", '\n');
  ASSERT_FALSE(address.empty()) << out;
  ASSERT_EQ(key.size(), 64u) << out;

  const std::string attachName = "r\x1b[2Jx\u202Efdp.bin";
  const std::string attachData = "\x1b[31mraw";
  // The second attachment does not decode, so its failure reaches standard
  // error with its name.
  const std::string badName = "\x1b]0;pwned\x07" + std::string(20, 'a');
  const std::string message =
      "Hello\x1b[31m\n\nattachment -> /etc/x (1 bytes)\x9b\n---FILE:" + badName + "---\n!!!!\n";
  ASSERT_TRUE(quorvel::fs::WriteNewFile(data_ + "/" + attachName, attachData, 0600));
  const std::string sender = QUORVEL_BINARY_DIR "/tools/send/quorvel-send";
  Program send({"-to", address, "-key", key, "-m", message, data_ + "/" + attachName}, data_,
               sender, sender);
  ASSERT_TRUE(send.started());
  ASSERT_EQ(exitCode(send.wait()), 0) << send.stderrText();

  ASSERT_TRUE(waitForStdout(" bytes)\n")) << reader_->stdoutText() << reader_->stderrText();
  ASSERT_TRUE(waitFor([&] { return reader_->stderrText().find("aaaa") != std::string::npos; }))
      << reader_->stderrText();
  const std::string shown = reader_->stdoutText();
  const std::string inbox = data_ + "/quorvel-inbox/";
  const std::string ts = between(shown, "New submission -> " + inbox, '.');
  ASSERT_EQ(ts.size(), 15u) << shown;
  EXPECT_NE(shown.find("\n[" + ts + "] New submission -> " + inbox + ts +
                       ".txt\n"
                       "  | Hello\\x1b[31m\n"
                       "  | \n"
                       "  | attachment -> /etc/x (1 bytes)\\x9b\n"
                       "  attachment -> " +
                       inbox + ts + "-r_[2Jx_fdp.bin (8 bytes)\n"),
            std::string::npos)
      << shown;
  const std::string errors = reader_->stderrText();
  EXPECT_NE(errors.find("\\x1b]0;pwned\\aaaa"), std::string::npos) << errors;
  for (const std::string& stream : {shown, errors}) {
    EXPECT_EQ(stream.find_first_of("\x1b\x07\x9b"), std::string::npos) << stream;
    EXPECT_EQ(stream.find("\u202E"), std::string::npos) << stream;
  }
  EXPECT_EQ(readFile(inbox + ts + "-r_[2Jx_fdp.bin"), attachData);
}

// An inbox given with a trailing "/" and a doubled one is the same inbox:
// every submission and attachment stored there is reported.
class RunningWithUntidyOut : public Running {
 protected:
  std::vector<std::string> arguments() override { return {"-out", data_ + "//box/"}; }
  std::string inbox() override { return data_ + "/box"; }
};

TEST_F(RunningWithUntidyOut, EverySubmissionIsReported) {
  const std::string file = data_ + "/notes.txt";
  ASSERT_TRUE(quorvel::fs::WriteNewFile(file, "notes", 0600));
  send("first");
  send("second", {file});
  ASSERT_TRUE(waitFor([&] { return countStdout("New submission -> " + inbox() + "/") == 2; }))
      << reader_->stdoutText() << reader_->stderrText();
  ASSERT_TRUE(waitForStdout("-notes.txt (5 bytes)\n")) << reader_->stdoutText();
  EXPECT_EQ(countStdout("  attachment -> " + inbox() + "/"), 1) << reader_->stdoutText();
  EXPECT_EQ(reader_->stderrText(), "") << reader_->stderrText();
}

// The process of `parent` named `name` (as ps shows it), or 0.
pid_t childNamed(pid_t parent, const std::string& name) {
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  pid_t found = 0;
  while (dirent* e = readdir(d)) {
    const std::string stat = readFile(std::string("/proc/") + e->d_name + "/stat");
    const std::size_t open = stat.find(" ("), close = stat.rfind(") ");
    if (open == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %d", &ppid) != 1) continue;
    if (ppid == parent && stat.substr(open + 2, close - open - 2) == name) {
      found = static_cast<pid_t>(std::atoi(e->d_name));
    }
  }
  closedir(d);
  return found;
}

// The reader with a temporary directory of its own, which nym-client's copy
// goes to.
class RunningWithOwnTmp : public Running {
 protected:
  std::vector<std::string> environment() override {
    tmp_ = ::testing::TempDir() + "quorvel-tmp-XXXXXX";
    if (mkdtemp(tmp_.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    return {"TMPDIR=" + tmp_};
  }
  void TearDown() override {
    Running::TearDown();
    (void)quorvel::fs::RemoveAll(tmp_);
  }
  std::vector<std::string> leftInTmp() const {
    std::vector<std::string> left;
    if (DIR* d = opendir(tmp_.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') left.emplace_back(e->d_name);
      }
      closedir(d);
    }
    return left;
  }

  std::string tmp_;
};

// A receive side that dies ends the run with how it ended, and what it left
// goes: its copy of nym-client, and nym-client with it.
TEST_F(RunningWithOwnTmp, KilledReceiveSideIsSaidAndLeavesNothing) {
  ASSERT_FALSE(leftInTmp().empty()) << "nym-client was not copied to TMPDIR";
  const pid_t side = childNamed(reader_->pid(), "quorvel-receive");
  ASSERT_GT(side, 0);
  const pid_t client = childNamed(side, "nym-client");
  ASSERT_EQ(kill(side, SIGKILL), 0);
  EXPECT_EQ(exitCode(reader_->wait()), 1);
  EXPECT_THAT(reader_->stderrText(),
              ::testing::EndsWith("No longer receiving submissions: the receive side was killed "
                                  "by signal 9 (Killed) unexpectedly\n"));
  EXPECT_THAT(leftInTmp(), ::testing::IsEmpty());
  if (client > 0) {
    EXPECT_TRUE(quorvel::e2e::WaitUntil([&] { return kill(client, 0) != 0; },
                                        std::chrono::milliseconds(10000)))
        << "nym-client outlived its receive side";
  }
}

// Settings the receive side refuses are said by the front end, with the
// receive side's own words.
TEST(Process, BadSettingsInTheReceiveSideAreSaid) {
  std::string tmpl = ::testing::TempDir() + "quorvel-bad-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string limits = QUORVEL_BINARY_DIR "/tests/faults/quorvel-reader-test-limits";
  Program r({"-data-dir", tmpl}, tmpl, {"QUORVEL_TEST_LANDLOCK_ABI=5000"}, limits, limits);
  ASSERT_TRUE(r.started());
  EXPECT_EQ(exitCode(r.wait()), 1);
  EXPECT_EQ(r.stderrText(),
            "quorvel-reader: receive side settings: invalid value \"5000\" for flag "
            "-landlock-abi: not a Landlock ABI\n");
  EXPECT_EQ(r.stdoutText(), "");
  (void)quorvel::fs::RemoveAll(tmpl);
}

// The reader as the systemd unit runs it: the unit's own ExecStart line, the
// program taken from the build tree and a free port added. What the journal
// would keep must not hold a word of what the sender wrote or named.
class RunningAsService : public Running {
 protected:
  std::vector<std::string> arguments() override {
    const std::string unit = readFile(QUORVEL_BINARY_DIR "/src/app/quorvel-reader.service");
    std::vector<std::string> words;
    const std::size_t at = unit.find("\nExecStart=");
    if (at == std::string::npos) {
      ADD_FAILURE() << "no ExecStart in the unit";
      return words;
    }
    std::string line = unit.substr(at + 11, unit.find('\n', at + 1) - at - 11);
    for (std::size_t b = 0, e; b < line.size(); b = e + 1) {
      e = line.find(' ', b);
      if (e == std::string::npos) e = line.size();
      if (e > b) words.push_back(line.substr(b, e - b));
    }
    EXPECT_TRUE(!words.empty() && words[0].ends_with("/bin/quorvel-reader")) << line;
    if (!words.empty()) words.erase(words.begin());  // the installed program
    return words;
  }
};

TEST_F(RunningAsService, JournalHoldsNothingTheSenderWrote) {
  const std::string canary = "kanarie5e1f";
  const std::string out = reader_->stdoutText();
  const std::string address = between(out, "Nym inbox address: ", '\n');
  const std::string key = between(out, "Public key (deploy in quorvel-server): ", '\n');
  ASSERT_FALSE(address.empty()) << out;
  ASSERT_EQ(key.size(), 64u) << out;

  // One attachment is stored, one named in the text does not decode, so
  // that both a name and an error with a name would reach the streams.
  const std::string attachment = data_ + "/" + canary + "-report.pdf";
  ASSERT_TRUE(quorvel::fs::WriteNewFile(attachment, "%PDF " + canary, 0600));
  const std::string message = "Dear editor, " + canary + "\nsecond line " + canary +
                              "\n---FILE:" + canary + "-notes.txt---\n!!!!\n";
  const std::string sender = QUORVEL_BINARY_DIR "/tools/send/quorvel-send";
  Program send({"-to", address, "-key", key, "-m", message, attachment}, data_, sender, sender);
  ASSERT_TRUE(send.started());
  ASSERT_EQ(exitCode(send.wait()), 0) << send.stderrText();

  ASSERT_TRUE(waitForStdout("New submission stored (1 attachment)\n"))
      << reader_->stdoutText() << reader_->stderrText();
  ASSERT_TRUE(waitFor([&] {
    return reader_->stderrText().find("whole text kept in") != std::string::npos;
  })) << reader_->stderrText();
  reader_->signal(SIGTERM);
  EXPECT_EQ(exitCode(reader_->wait()), 0);

  const std::string shown = reader_->stdoutText();
  const std::string errors = reader_->stderrText();
  EXPECT_EQ(shown.find(canary), std::string::npos) << shown;
  EXPECT_EQ(errors.find(canary), std::string::npos) << errors;
  EXPECT_NE(errors.find("attachment decode (name left out): illegal base64 data at input byte 0\n"),
            std::string::npos)
      << errors;
  // The canary did arrive: it is in the inbox, and only there.
  bool stored = false;
  const std::string inbox = data_ + "/quorvel-inbox";
  if (DIR* d = opendir(inbox.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::string(e->d_name).find(canary) != std::string::npos) stored = true;
    }
    closedir(d);
  }
  EXPECT_TRUE(stored) << "the attachment was not stored under its name";
}

// The children of process `pid`, started by any of its threads.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> out;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::istringstream list(readFile(tasks + "/" + e->d_name + "/children"));
    for (pid_t child = 0; list >> child;) out.push_back(child);
  }
  closedir(d);
  return out;
}

// Field `n` (1-based, as proc(5) counts) of /proc/<pid>/stat.
long statField(pid_t pid, int n) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= n && rest >> field; ++i) {
  }
  return std::stol(field);
}

std::vector<std::string> environOf(pid_t pid) {
  const std::string text = readFile("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> out;
  for (std::size_t b = 0, e; b < text.size(); b = e + 1) {
    e = text.find('\0', b);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(b, e - b));
  }
  return out;
}

// A reader whose environment names every kind of socket, agent and display,
// with a temporary directory of its own.
class RunningWithSockets : public Running {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "quorvel-tmp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    tmp_ = tmpl;
    Running::SetUp();
  }
  void TearDown() override {
    Running::TearDown();
    (void)quorvel::fs::RemoveAll(tmp_);
  }
  std::vector<std::string> environment() override {
    return {"TMPDIR=" + tmp_,
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere/bus",
            "SSH_AUTH_SOCK=/nowhere/agent",
            "GPG_AGENT_INFO=/nowhere/gpg",
            "DISPLAY=:99",
            "XAUTHORITY=/nowhere/Xauthority",
            "WAYLAND_DISPLAY=wayland-99",
            "LANG=C.UTF-8"};
  }
  // The receive side, and the nym-client it runs.
  std::pair<pid_t, pid_t> children() {
    const std::vector<pid_t> sides = childrenOf(reader_->pid());
    EXPECT_EQ(sides.size(), 1u);
    if (sides.size() != 1) return {-1, -1};
    const std::vector<pid_t> clients = childrenOf(sides[0]);
    EXPECT_EQ(clients.size(), 1u);
    return {sides[0], clients.size() == 1 ? clients[0] : -1};
  }

  std::string tmp_;
};

// Neither child can reach the user's terminal, session bus, agents or
// display: each leads a session of its own without a controlling terminal,
// the receive side's standard streams are /dev/null, and no variable naming
// a socket, an agent or a display reaches either.
TEST_F(RunningWithSockets, ChildrenStartClean) {
  const auto [side, client] = children();
  ASSERT_GT(side, 0);
  ASSERT_GT(client, 0);
  for (pid_t pid : {side, client}) {
    SCOPED_TRACE(pid == side ? "receive side" : "nym-client");
    EXPECT_EQ(statField(pid, 6), pid) << "not its own session";
    EXPECT_EQ(statField(pid, 7), 0) << "a controlling terminal";
    const std::vector<std::string> env = environOf(pid);
    EXPECT_THAT(env, ::testing::Contains("LANG=C.UTF-8"));
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS=", "SSH_AUTH_SOCK=", "GPG_AGENT_INFO=",
                             "DISPLAY=", "XAUTHORITY=", "WAYLAND_DISPLAY="}) {
      EXPECT_THAT(env, ::testing::Not(::testing::Contains(::testing::StartsWith(name))));
    }
  }
  for (int fd = 0; fd <= 2; ++fd) {
    char target[64] = {};
    const std::string link = "/proc/" + std::to_string(side) + "/fd/" + std::to_string(fd);
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << link;
    EXPECT_STREQ(target, "/dev/null") << fd;
  }
}

// A second stop signal ends the front end at once, by that signal; the
// receive side then kills nym-client, removes its extraction directory and
// ends too. The reader is stopped while both signals arrive, so that the
// second cannot come after an orderly end has already finished.
TEST_F(RunningWithSockets, SecondSignalEndsAtOnceAndLeavesNothing) {
  const auto [side, client] = children();
  ASSERT_GT(side, 0);
  ASSERT_GT(client, 0);
  std::vector<quorvel::fs::UniqueFd> ends;
  for (pid_t pid : {side, client}) {
    ends.emplace_back(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    ASSERT_GE(ends.back().get(), 0);
  }
  ASSERT_EQ(quorvel::e2e::ListDir(tmp_).size(), 1u) << "no extraction directory";

  reader_->signal(SIGSTOP);
  reader_->signal(SIGINT);
  reader_->signal(SIGTERM);
  reader_->signal(SIGCONT);
  const int status = reader_->wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "no end at once: " << reader_->stdoutText();
  EXPECT_THAT(WTERMSIG(status), ::testing::AnyOf(SIGINT, SIGTERM));

  for (const quorvel::fs::UniqueFd& end : ends) {
    pollfd p{end.get(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 60000), 1) << "a child outlived the reader";
  }
  EXPECT_THAT(quorvel::e2e::ListDir(tmp_), ::testing::IsEmpty());
}

}  // namespace
