// SPDX-License-Identifier: GPL-3.0-or-later
// How a child starts (descriptors, session, terminal, signals, environment),
// how a failed start is said, and how its end is waited for and told.
#include "common/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/unique_fd.h"

namespace quorvel::proc {
namespace {

using fs::UniqueFd;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kProbe = QUORVEL_SUBPROCESS_PROBE;

struct Pipe {
  UniqueFd read, write;
};

Pipe makePipe() {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::string readAll(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// The probe's report: every value of each key, in order.
using Report = std::map<std::string, std::vector<std::string>>;

Report parse(const std::string& text) {
  Report report;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) {
      report[line.substr(0, colon)].push_back(line.substr(colon + 2));
    } else if (!line.empty() && line.back() == ':') {
      report[line.substr(0, line.size() - 1)].emplace_back();
    }
    start = end + 1;
  }
  return report;
}

// Runs the probe with `cmd`'s settings, its report handed on at `reportFd`
// (as well as whatever `cmd` hands on), and waits for its end.
Report runProbe(Command cmd, int reportFd = 3) {
  Pipe report = makePipe();
  cmd.path = kProbe;
  cmd.argv = {kProbe, std::to_string(reportFd)};
  cmd.handOn.push_back({report.write.get(), reportFd});
  auto started = Spawn(cmd);
  EXPECT_TRUE(started) << started.error().message();
  if (!started) return {};
  report.write.Close();
  const std::string text = readAll(report.read.get());
  auto ended = Wait(started->pid);
  EXPECT_TRUE(ended && ended->Success()) << text;
  return parse(text);
}

// Restores a signal's disposition when the test ends.
class SavedDisposition {
 public:
  explicit SavedDisposition(int sig) : sig_(sig) { ::sigaction(sig, nullptr, &saved_); }
  ~SavedDisposition() { ::sigaction(sig_, &saved_, nullptr); }
  SavedDisposition(const SavedDisposition&) = delete;
  SavedDisposition& operator=(const SavedDisposition&) = delete;

 private:
  int sig_;
  struct sigaction saved_ {};
};

void noteSignal(int /*sig*/) {}

// Whatever the parent holds open, ignores or blocks, the child gets
// only what it is handed, /dev/null on 0-2, default dispositions, nothing
// blocked, a session of its own and exactly the environment it was given.
TEST(ProcessSpawn, ChildStartsClean) {
  SavedDisposition usr1(SIGUSR1);
  ::signal(SIGUSR1, SIG_IGN);
  sigset_t hup, old;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &hup, &old);
  // Open across exec, as a library's descriptor may be.
  UniqueFd leaked(::open("/dev/null", O_RDONLY));
  ASSERT_GE(leaked.get(), 0);
  Pipe extra = makePipe();

  Command cmd;
  cmd.env = std::vector<std::string>{"PATH=/usr/bin", "QUORVEL_MARK=1"};
  cmd.handOn = {{extra.read.get(), 7}};
  Report r = runProbe(cmd);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);

  EXPECT_THAT(r["fds"], ElementsAre("0 1 2 3 7"));
  EXPECT_THAT(r["null"], ElementsAre("0 1 2"));
  EXPECT_THAT(r["session"], ElementsAre("own"));
  EXPECT_THAT(r["ignored"], ElementsAre(""));
  EXPECT_THAT(r["blocked"], ElementsAre(""));
  EXPECT_THAT(r["env"], ElementsAre("PATH=/usr/bin", "QUORVEL_MARK=1"));
}

// The step before exec still has what it was prepared with (a confinement's
// ruleset): descriptors not handed on close after it, not before.
TEST(ProcessSpawn, AskedForSignalsStayIgnoredAndTheStepReportsBack) {
  Pipe report = makePipe();
  Pipe prepared = makePipe();
  const int preparedFd = prepared.read.get();
  Command cmd;
  cmd.path = kProbe;
  cmd.argv = {kProbe, "3"};
  cmd.handOn = {{report.write.get(), 3}};
  cmd.ignore = {SIGINT, SIGPIPE};
  cmd.beforeExec = [preparedFd] { return ::fcntl(preparedFd, F_GETFD) >= 0 ? 42 : 0; };
  auto started = Spawn(cmd);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_EQ(started->stepResult, 42);
  report.write.Close();
  Report r = parse(readAll(report.read.get()));
  ASSERT_TRUE(Wait(started->pid));
  EXPECT_THAT(r["ignored"], ElementsAre("2 13"));
  EXPECT_THAT(r["fds"], ElementsAre("0 1 2 3"));
}

// A source may sit where another one goes, and a standard stream handed on
// is not replaced by /dev/null.
TEST(ProcessSpawn, HandedOnDescriptorsReachTheirTargets) {
  Pipe a = makePipe();
  Pipe b = makePipe();
  const int aFd = a.write.get();
  const int bFd = b.write.get();
  Pipe out = makePipe();
  Command cmd;
  cmd.path = kProbe;
  // The report goes to descriptor aFd, which the child gets from b.
  cmd.argv = {kProbe, std::to_string(aFd)};
  cmd.handOn = {{aFd, bFd}, {bFd, aFd}, {out.write.get(), STDOUT_FILENO}};
  auto started = Spawn(cmd);
  ASSERT_TRUE(started) << started.error().message();
  a.write.Close();
  b.write.Close();
  out.write.Close();
  const std::string viaA = readAll(a.read.get());
  Report r = parse(readAll(b.read.get()));
  ASSERT_TRUE(Wait(started->pid));
  EXPECT_EQ(viaA, "");
  const std::string want =
      aFd < bFd ? fmt::format("0 1 2 {} {}", aFd, bFd) : fmt::format("0 1 2 {} {}", bFd, aFd);
  EXPECT_THAT(r["fds"], ElementsAre(want));
  EXPECT_THAT(r["null"], ElementsAre("0 2"));
}

// A parent whose streams are its controlling terminal, as a reader started
// from a shell: the child has no terminal to open and none to type into.
TEST(ProcessSpawn, NoTerminalToTypeInto) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  UniqueFd masterFd(master);
  char slavePath[64] = {};
  ASSERT_EQ(::ptsname_r(master, slavePath, sizeof slavePath), 0);
  const std::string slave = slavePath;
  Pipe report = makePipe();
  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    // The terminal becomes this process's controlling one, on 0-2.
    if (::setsid() < 0) ::_exit(10);
    const int tty = ::open(slave.c_str(), O_RDWR);
    if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(11);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(tty, fd);
    const int own = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (own < 0) ::_exit(12);  // the setting up failed, not the child
    ::close(own);
    Command cmd;
    cmd.path = kProbe;
    cmd.argv = {kProbe, "3"};
    cmd.handOn = {{report.write.get(), 3}};
    auto started = Spawn(cmd);
    if (!started) ::_exit(13);
    ::_exit(Wait(started->pid).value_or(ExitStatus{.value = 14}).value);
  }
  report.write.Close();
  Report r = parse(readAll(report.read.get()));
  auto ended = Wait(shell);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(ended->Success()) << ended->Text();
  EXPECT_THAT(r["session"], ElementsAre("own"));
  EXPECT_THAT(r["tty"], ElementsAre("ENXIO"));
  EXPECT_THAT(r["tiocsti"], ElementsAre("ENOTTY"));
  EXPECT_THAT(r["null"], ElementsAre("0 1 2"));
}

TEST(ProcessSpawn, ExecFailureSaysWhy) {
  char dir[] = "/tmp/quorvel-spawn-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string plain = std::string(dir) + "/plain";
  std::ofstream(plain) << "#!/bin/sh\n";
  const struct {
    std::string path;
    std::errc code;
    const char* text;
  } cases[] = {
      {std::string(dir) + "/missing", std::errc::no_such_file_or_directory,
       "no such file or directory"},
      {plain, std::errc::permission_denied, "permission denied"},
  };
  for (const auto& c : cases) {
    Command cmd;
    cmd.path = c.path;
    cmd.argv = {c.path};
    auto started = Spawn(cmd);
    ASSERT_FALSE(started) << c.path;
    EXPECT_EQ(started.error().message(), fmt::format("fork/exec {}: {}", c.path, c.text));
    EXPECT_TRUE(started.error().Is(c.code));
  }
  // The failed children were reaped.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ::unlink(plain.c_str());
  ::rmdir(dir);
}

TEST(ProcessExitStatus, Text) {
  const struct {
    ExitStatus status;
    const char* text;
    int shell;
  } cases[] = {
      {{.killed = false, .value = 0}, "exited with status 0", 0},
      {{.killed = false, .value = 1}, "exited with status 1", 1},
      {{.killed = true, .value = 9}, "was killed by signal 9 (Killed)", 137},
      {{.killed = true, .value = 15}, "was killed by signal 15 (Terminated)", 143},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.Text(), c.text);
    EXPECT_EQ(c.status.ShellCode(), c.shell);
  }
}

// Runs `script` under /bin/sh with `in` as its standard input.
pid_t startShell(const std::string& script, int in, std::vector<HandOn> more = {}) {
  Command cmd;
  cmd.path = "/bin/sh";
  cmd.argv = {"sh", "-c", script};
  cmd.handOn = std::move(more);
  cmd.handOn.push_back({in, STDIN_FILENO});
  auto started = Spawn(cmd);
  EXPECT_TRUE(started) << started.error().message();
  return started ? started->pid : -1;
}

// The wait goes on when a signal interrupts it.
TEST(ProcessWait, GoesOnAfterASignal) {
  SavedDisposition usr1(SIGUSR1);
  struct sigaction sa {};
  sa.sa_handler = noteSignal;  // without SA_RESTART: waitid fails with EINTR
  ::sigaction(SIGUSR1, &sa, nullptr);
  Pipe in = makePipe();
  const pid_t pid = startShell("read x; exit 3", in.read.get());
  ASSERT_GT(pid, 0);
  in.read.Close();

  std::atomic<pid_t> waiterTid{0};
  Result<ExitStatus> ended = Fail("not waited");
  std::thread waiter([&] {
    waiterTid = static_cast<pid_t>(::gettid());
    ended = Wait(pid);
  });
  // Once the waiter sits in waitid, a signal interrupts it there.
  while (waiterTid.load() == 0) std::this_thread::yield();
  const std::string syscallFile = fmt::format("/proc/self/task/{}/syscall", waiterTid.load());
  for (;;) {
    std::ifstream f(syscallFile);
    long nr = -1;
    f >> nr;
    if (nr == SYS_waitid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::pthread_kill(waiter.native_handle(), SIGUSR1);
  in.write.Close();  // the child's read ends, and so does the child
  waiter.join();
  ASSERT_TRUE(ended) << ended.error().message();
  EXPECT_EQ(ended->Text(), "exited with status 3");
}

TEST(ProcessWait, PollAndDeadlineWithoutReaping) {
  Pipe in = makePipe();
  const pid_t pid = startShell("read x; exit 4", in.read.get());
  ASSERT_GT(pid, 0);
  in.read.Close();
  auto running = Poll(pid);
  ASSERT_TRUE(running);
  EXPECT_EQ(*running, std::nullopt);
  auto late = WaitFor(pid, std::chrono::milliseconds(20));
  ASSERT_TRUE(late);
  EXPECT_EQ(*late, std::nullopt);

  in.write.Close();
  auto ended = WaitFor(pid, std::chrono::minutes(1), Reap::kNo);
  ASSERT_TRUE(ended && *ended);
  EXPECT_EQ((*ended)->Text(), "exited with status 4");
  // Not reaped: asked again, it tells the same, and then it is reaped.
  auto again = Poll(pid);
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->Text(), "exited with status 4");
  EXPECT_FALSE(Poll(pid));
}

// What a child started and left in its group goes with it.
TEST(ProcessWait, KillGroupTakesWhatTheChildStarted) {
  Pipe in = makePipe();
  Pipe held = makePipe();
  // The grandchild holds `held` open for as long as it lives.
  const pid_t pid =
      startShell("sleep 600 >&5 & echo up >&5; read x", in.read.get(), {{held.write.get(), 5}});
  ASSERT_GT(pid, 0);
  in.read.Close();
  held.write.Close();
  char up[3] = {};
  ASSERT_EQ(::read(held.read.get(), up, sizeof up), 3);
  KillGroupAndReap(pid);
  // At its end once nobody holds it; a grandchild left alive would hold it
  // for ten minutes.
  pollfd p{held.read.get(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 60000), 1);
  EXPECT_EQ(readAll(held.read.get()), "");
  EXPECT_FALSE(Poll(pid));
  ::kill(-pid, SIGKILL);
}

TEST(ProcessEnv, AllowList) {
  const std::string_view names[] = {"PATH", "LANG", "LC_*", "HOME"};
  const std::vector<std::string> env = {
      "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
      "PATH=/usr/bin",
      "SSH_AUTH_SOCK=/run/user/1000/ssh",
      "LANG=de_DE.UTF-8",
      "DISPLAY=:0",
      "XAUTHORITY=/home/u/.Xauthority",
      "LC_TIME=C",
      "WAYLAND_DISPLAY=wayland-0",
      "LC_ALL=C.UTF-8",
      "PATHX=/x",
      "LC=1",
      "HOME",
      "HOME=/home/u",
      "GPG_AGENT_INFO=/run/gpg",
  };
  EXPECT_THAT(AllowedEnv(env, names), ElementsAre("PATH=/usr/bin", "LANG=de_DE.UTF-8", "LC_TIME=C",
                                                  "LC_ALL=C.UTF-8", "HOME=/home/u"));
}

}  // namespace
}  // namespace quorvel::proc
