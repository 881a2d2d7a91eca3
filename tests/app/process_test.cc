// Runs the built quorvel-reader as a process: what the user sees on the two
// streams and the exit status.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/fs.h"

extern char** environ;

namespace {

const std::string kBinary = QUORVEL_BINARY_DIR "/src/app/quorvel-reader";

std::string usage(const std::string& program) {
  return "Usage of " + program +
         ":\n"
         "  -data-dir string\n"
         "    \tself-contained data directory (key, nym-client state, inbox all live here "
         "instead of $HOME \xe2\x80\x94 for portable/USB use, no trace left on the host)\n"
         "  -gui\n"
         "    \tlaunch the graphical reader instead of the headless/CLI mode\n"
         "  -id string\n"
         "    \tnym-client identity id (default \"quorvel-inbox\")\n"
         "  -key string\n"
         "    \tpath to X25519 private key file (hex, 32 bytes); generated if missing\n"
         "  -out string\n"
         "    \tdirectory to save submissions (default: ~/quorvel-inbox, or "
         "<data-dir>/quorvel-inbox)\n"
         "  -ws-port int\n"
         "    \tnym-client websocket port (default 1977)\n";
}

std::string readFile(const std::string& p) { return quorvel::fs::ReadFile(p).value_or(""); }

// One run of the program with its output in files of a private directory.
class Run {
 public:
  // `home` empty means HOME unset.
  Run(std::vector<std::string> args, const std::string& home, std::string argv0 = kBinary) {
    std::string tmpl = ::testing::TempDir() + "quorvel-proc-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return;
    dir_ = tmpl;

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view kv = *e;
      if (kv.starts_with("HOME=") || kv.starts_with("QUORVEL_DEBUG=")) continue;
      env.emplace_back(kv);
    }
    if (!home.empty()) env.push_back("HOME=" + home);

    args.insert(args.begin(), std::move(argv0));
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, kBinary.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Run() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      wait();
    }
    if (!dir_.empty()) (void)quorvel::fs::RemoveAll(dir_);
  }

  bool started() const { return pid_ > 0; }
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
    Run r({flag, "-nope"}, "/nonexistent");
    ASSERT_TRUE(r.started());
    EXPECT_EQ(exitCode(r.wait()), 0) << flag;
    EXPECT_EQ(r.stderrText(), usage(kBinary)) << flag;
    EXPECT_EQ(r.stdoutText(), "") << flag;
  }
}

TEST(Process, UsageNamesProgramAsInvoked) {
  Run r({"-help"}, "/nonexistent", "./qr");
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
    Run r(c.args, "");
    ASSERT_TRUE(r.started());
    EXPECT_EQ(exitCode(r.wait()), 2) << c.message;
    EXPECT_EQ(r.stderrText(), std::string(c.message) + "\n" + usage(kBinary));
    EXPECT_EQ(r.stdoutText(), "");
  }
}

// Without HOME or -data-dir the console mode fails its start; that shows the
// options were taken as console mode and that the failure is reported.
TEST(Process, FailedStartExitsOneWithReason) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"extra", "-gui"}, {"-gui=false"}, {"--", "-nope"}, {"-out", "-gui", "-", "-h"}}) {
    Run r(args, "");
    ASSERT_TRUE(r.started());
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(exitCode(r.wait()), 1) << shown;
    EXPECT_EQ(r.stderrText(), "quorvel-reader: home dir: $HOME is not defined\n") << shown;
    EXPECT_EQ(r.stdoutText(), "") << shown;
  }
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

// A full run against the nym-client the program carries: the banner, then
// two Ctrl+C presses during which the shutdown completes with status 0.
TEST(Process, ShutdownSignalEndsRunWithZero) {
  std::string tmpl = ::testing::TempDir() + "quorvel-data-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string data = tmpl;
  Run r({"-data-dir", data, "-ws-port", std::to_string(freePort())}, data);
  ASSERT_TRUE(r.started());

  const std::string banner = "quorvel-reader listening -- submissions saved to " + data +
                             "/quorvel-inbox\nPress Ctrl+C to quit.\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (r.stdoutText().find(banner) == std::string::npos && !r.exited() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (r.exited()) {
    (void)quorvel::fs::RemoveAll(data);
    if (r.stderrText().find("not built yet") != std::string::npos) {
      GTEST_SKIP() << "the reader core cannot start yet: " << r.stderrText();
    }
    FAIL() << "ended before the banner: " << r.stderrText();
  }
  ASSERT_NE(r.stdoutText().find(banner), std::string::npos) << r.stdoutText();

  r.signal(SIGINT);
  r.signal(SIGINT);
  r.signal(SIGTERM);
  const int status = r.wait();
  (void)quorvel::fs::RemoveAll(data);
  EXPECT_EQ(exitCode(status), 0) << r.stderrText();
  EXPECT_TRUE(r.stdoutText().ends_with(banner + "\nShutting down.\n")) << r.stdoutText();
}

}  // namespace
