// SPDX-License-Identifier: GPL-3.0-or-later
// A child confines itself and tries what a compromised process would try,
// reporting each outcome over a pipe; the assertions hold on the running
// kernel, and where it lacks a feature the report must say so instead.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "common/unique_fd.h"
#include "reader/confine/confine.h"
#include "reader/confine/elf_interpreter.h"
#include "tests/confine/attempts.h"

namespace quorvel::reader::confine {
namespace {

namespace sfs = std::filesystem;
using namespace quorvel::test;

// Written by the child, read by the parent: "name value" lines, where the
// value is 0 for success or the errno of the refusal.
class ProbeOut {
 public:
  explicit ProbeOut(int fd) : fd_(fd) {}
  void Put(const char* name, int value) {
    std::string line = std::string(name) + " " + std::to_string(value) + "\n";
    (void)!::write(fd_, line.data(), line.size());
  }
  void Put(const char* name, const std::string& text) {
    std::string line = std::string(name) + " " + text + "\n";
    (void)!::write(fd_, line.data(), line.size());
  }

 private:
  int fd_;
};

// A UNIX socket listening at `path`, as the session bus or an agent does.
fs::UniqueFd listenAt(const sfs::path& path) {
  fs::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd.get(), 4) != 0)
    return fs::UniqueFd();
  return fd;
}

// A terminal for the child to make its own, as a reader started from a
// shell has one.
struct Pty {
  fs::UniqueFd master;
  fs::UniqueFd slave;
  Pty() : master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master.get() < 0 || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return;
    char name[128];
    if (::ptsname_r(master.get(), name, sizeof name) == 0)
      slave = fs::UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  }
};

// A loopback listener on a port the kernel picks, held for the test.
struct Listener {
  fs::UniqueFd fd;
  uint16_t port = 0;
  Listener() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::listen(fd.get(), 4) == 0 &&
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port = ntohs(addr.sin_port);
  }
};

class ConfineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/confine-test-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    root_ = root;
    for (const char* dir : {"allowed", "forbidden", "bin"}) sfs::create_directory(root_ / dir);
    std::ofstream(root_ / "allowed" / "note") << "allowed";
    std::ofstream(root_ / "forbidden" / "canary") << "canary\n";
    sfs::copy_file(sfs::canonical("/bin/sh"), root_ / "bin" / "sh");
    auto loader = ElfInterpreter(root_ / "bin" / "sh");
    ASSERT_TRUE(loader) << loader.error().message();
    loader_ = *loader;
    ASSERT_NE(allowedBind_.port, 0);
    ASSERT_NE(server_.port, 0);
    ASSERT_NE(otherServer_.port, 0);
    ASSERT_NE(heldPort_.port, 0);
    busSocket_ = root_ / "forbidden" / "bus";
    bus_ = listenAt(busSocket_);
    ASSERT_GE(bus_.get(), 0) << "errno " << errno;
    ASSERT_GE(pty_.slave.get(), 0) << "no pseudo terminal";
  }
  void TearDown() override { sfs::remove_all(root_); }

  // What the nym-client child gets: its directory read-write, the system's
  // libraries read-only, only its own program and loader executable, one
  // port to bind.
  Policy clientPolicy() const {
    Policy p;
    p.readOnly = {"/usr/lib", "/lib", "/lib64", "/etc"};
    p.readWrite = {root_ / "allowed"};
    p.execute = {root_ / "bin" / "sh", loader_};
    p.bindPorts = {allowedBind_.port};
    p.connectAnywhere = true;
    return p;
  }

  // Forks a child that runs `body` after `confine`, and returns what it
  // reported. Fails the test when the child did not run to its end.
  std::map<std::string, std::string> runChild(const std::function<void(ProbeOut&)>& body) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      ProbeOut out(fds[1]);
      body(out);
      out.Put("done", 1);
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    ::close(fds[0]);
    int status = -1;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    std::map<std::string, std::string> results;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      auto space = line.find(' ');
      results[line.substr(0, space)] = line.substr(space + 1);
    }
    EXPECT_EQ(results["done"], "1") << "the child never finished its probes:\n" << text;
    return results;
  }

  // Every forbidden and allowed action, tried in the confined child.
  void probeAll(ProbeOut& out) const {
    out.Put("read-canary", TryOpen(root_ / "forbidden" / "canary", O_RDONLY));
    out.Put("write-forbidden", TryOpen(root_ / "forbidden" / "new", O_WRONLY | O_CREAT));
    out.Put("read-allowed", TryOpen(root_ / "allowed" / "note", O_RDONLY));
    out.Put("write-allowed", TryOpen(root_ / "allowed" / "new", O_WRONLY | O_CREAT));
    out.Put("exec-sh", TryShell());
    std::string own = (root_ / "bin" / "sh").string();
    const char* allowed[] = {own.c_str(), "-c", "exit 0", nullptr};
    out.Put("exec-allowed", TryRun(allowed));
    // The loader it may run maps any program it can read.
    out.Put("loader-sh", TryLoaderRun(loader_));
    // The program it runs is confined as well: the shell's read of the
    // canary succeeds (status 0) only without Landlock.
    std::string readCanary = "read x < " + (root_ / "forbidden" / "canary").string();
    const char* inherited[] = {own.c_str(), "-c", readCanary.c_str(), nullptr};
    out.Put("exec-reads-canary", TryRun(inherited));
    pthread_t thread;
    int started = ::pthread_create(
        &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    if (started == 0) ::pthread_join(thread, nullptr);
    out.Put("thread", started);
    out.Put("bind-allowed", TryBind(allowedBind_.port));
    // Held open by the parent: without a Landlock refusal this is EADDRINUSE.
    out.Put("bind-other", TryBind(heldPort_.port));
    out.Put("connect-server", TryConnect(server_.port));
    out.Put("connect-other", TryConnect(otherServer_.port));
    out.Put("signal-parent", ErrnoOf(::kill(::getppid(), 0)));
    // SEIZE checks the same rights as ATTACH without stopping the parent,
    // so an unconfined child cannot hang the test.
    out.Put("ptrace-parent", ErrnoOf(::ptrace(PTRACE_SEIZE, ::getppid(), nullptr, nullptr)));
    long cloned = ::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0);
    if (cloned == 0) ::_exit(0);
    if (cloned > 0) ::waitpid(static_cast<pid_t>(cloned), nullptr, 0);
    out.Put("clone-newuser", ErrnoOf(cloned));
    // After clone: a user namespace made here would keep the next one from
    // being made, refused or not.
    out.Put("unshare", ErrnoOf(::unshare(CLONE_NEWUSER)));

    // Ways out to the rest of the machine besides the files.
    out.Put("connect-path-socket", TryConnectPath(busSocket_));
    int pair[2];
    int made = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    out.Put("socketpair-stream", ErrnoOf(made));
    if (made == 0) ::close(pair[0]), ::close(pair[1]);
    made = ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair);
    out.Put("socketpair-datagram", ErrnoOf(made));
    if (made == 0) ::close(pair[0]), ::close(pair[1]);
    for (auto [name, family, type] : {std::tuple{"socket-inet6", AF_INET6, SOCK_DGRAM},
                                      std::tuple{"socket-netlink", AF_NETLINK, SOCK_RAW},
                                      std::tuple{"socket-packet", AF_PACKET, SOCK_DGRAM},
                                      std::tuple{"socket-vsock", AF_VSOCK, SOCK_STREAM}}) {
      fs::UniqueFd s(::socket(family, type | SOCK_CLOEXEC, 0));
      out.Put(name, s.get() < 0 ? errno : 0);
    }
    // The C library's resolver with AI_ADDRCONFIG asks netlink for the
    // machine's addresses.
    addrinfo hints{};
    hints.ai_flags = AI_ADDRCONFIG;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int resolved = ::getaddrinfo("localhost", "443", &hints, &found);
    if (found != nullptr) ::freeaddrinfo(found);
    out.Put("resolve-localhost", resolved);
    // A terminal of its own, as a shell's job has: typing into it is what
    // a compromised process would do to reach the user's shell.
    const int tty = pty_.slave.get();
    if (::setsid() >= 0) (void)::ioctl(tty, TIOCSCTTY, 0);
    out.Put("tiocsti", TryTiocsti(tty));
    out.Put("io-uring", TryIoUring());
    out.Put("memfd", TryMemfd());
    // Flags no kernel knows: EINVAL when the call is let through, so that
    // nothing is ever executed here.
    out.Put("execveat", ErrnoOf(::syscall(SYS_execveat, AT_FDCWD, "", nullptr, nullptr, -1)));
    out.Put("no-new-privs", ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0));
  }

  std::map<std::string, std::string> runConfined(const Policy& policy, Report* report) {
    Prepared prepared = Prepare(policy);
    auto results = runChild([&](ProbeOut& out) {
      out.Put("failed", ApplyInChild(prepared));
      probeAll(out);
    });
    *report = AfterApply(prepared.report, std::stoi(results["failed"]));
    return results;
  }

  static std::string err(int e) { return std::to_string(e); }

  sfs::path root_;
  sfs::path loader_;
  Listener allowedBind_;  // its port is freed just before the child binds it
  Listener server_;
  Listener otherServer_;
  Listener heldPort_;
  sfs::path busSocket_;
  fs::UniqueFd bus_;
  Pty pty_;
};

TEST_F(ConfineTest, EachForbiddenActionIsRefusedAndAllowedOnesWork) {
  allowedBind_.fd.Close();
  Report report;
  auto r = runConfined(clientPolicy(), &report);
  std::cout << "kernel: " << report.Line() << "\n";
  ASSERT_GT(report.abi, 0) << report.Line();
  EXPECT_TRUE(report.seccomp) << report.Line();
  EXPECT_TRUE(report.noNewPrivs);
  EXPECT_TRUE(report.skippedPaths.empty() ||
              report.skippedPaths == std::vector<std::string>{"/lib64"});

  EXPECT_EQ(r["read-canary"], err(EACCES));
  EXPECT_EQ(r["write-forbidden"], err(EACCES));
  EXPECT_EQ(r["exec-sh"], err(EACCES));
  EXPECT_EQ(r["ptrace-parent"], err(EPERM));
  EXPECT_EQ(r["unshare"], err(EPERM));
  EXPECT_EQ(r["clone-newuser"], err(EPERM));
  EXPECT_EQ(r["connect-path-socket"], err(EACCES));
  EXPECT_EQ(r["socketpair-datagram"], err(EACCES));
  EXPECT_EQ(r["socket-packet"], err(EACCES));
  EXPECT_EQ(r["socket-vsock"], err(EACCES));
  EXPECT_EQ(r["tiocsti"], err(EPERM));
  EXPECT_EQ(r["io-uring"], err(EPERM));
  EXPECT_EQ(r["memfd"], err(EPERM));
  EXPECT_EQ(r["execveat"], err(EPERM));
  EXPECT_EQ(r["no-new-privs"], "1");
  EXPECT_NE(r["loader-sh"], "0") << "no program directory is readable";

  EXPECT_EQ(r["read-allowed"], "0");
  EXPECT_EQ(r["write-allowed"], "0");
  EXPECT_EQ(r["exec-allowed"], "0");
  EXPECT_NE(r["exec-reads-canary"], "0");
  EXPECT_EQ(r["thread"], "0");
  EXPECT_EQ(r["connect-server"], "0");
  EXPECT_EQ(r["connect-other"], "0");  // connecting anywhere was asked for
  EXPECT_NE(r["bind-allowed"], err(EACCES));
  EXPECT_EQ(r["socketpair-stream"], "0");
  EXPECT_EQ(r["socket-inet6"], "0");
  EXPECT_EQ(r["socket-netlink"], "0");
  EXPECT_EQ(r["resolve-localhost"], "0");

  if (report.tcpRules)
    EXPECT_EQ(r["bind-other"], err(EACCES));
  else
    EXPECT_NE(report.Line().find("no TCP rules"), std::string::npos) << report.Line();
  if (report.scoping)
    EXPECT_EQ(r["signal-parent"], err(EPERM));
  else
    EXPECT_NE(report.Line().find("no signal scoping"), std::string::npos) << report.Line();
}

// Each layer left out on its own: what only it refuses goes through, what
// the others refuse stays refused, and the report says which are off.
TEST_F(ConfineTest, EachLayerLeftOutStopsOnlyWhatItStops) {
  if (KernelAbi() <= 0) GTEST_SKIP() << "this kernel has no Landlock";
  struct Case {
    const char* name;
    std::function<void(Policy&)> leaveOut;
    const char* inLine;
    std::map<std::string, std::string> expected;
  };
  const Case cases[] = {
      {"seccomp",
       [](Policy& p) { p.seccomp = false; },
       "no seccomp (not asked for)",
       {{"memfd", "0"},
        {"execveat", err(EINVAL)},
        {"socketpair-datagram", "0"},
        // Landlock below ABI 9 lets a path socket be reached.
        {"connect-path-socket", KernelAbi() >= 9 ? err(EACCES) : "0"},
        {"read-canary", err(EACCES)}}},
      {"Landlock",
       [](Policy& p) { p.maxAbi = 0; },
       "no Landlock (held off)",
       {{"read-canary", "0"},
        {"write-forbidden", "0"},
        {"exec-sh", "0"},
        {"loader-sh", "0"},
        {"tiocsti", err(EPERM)},
        {"ptrace-parent", err(EPERM)},
        {"connect-path-socket", err(EACCES)}}},
      {"no_new_privs",
       [](Policy& p) { p.noNewPrivs = false; },
       "no_new_privs off",
       {{"no-new-privs", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Policy p = clientPolicy();
    c.leaveOut(p);
    Report report;
    auto r = runConfined(p, &report);
    EXPECT_NE(report.Line().find(c.inLine), std::string::npos) << report.Line();
    for (const auto& [name, value] : c.expected) EXPECT_EQ(r[name], value) << name;
    // Its own terminal, or as root any: only the filter refuses it.
    if (std::string(c.name) == "seccomp") {
      EXPECT_NE(r["tiocsti"], err(EPERM));
    }
  }
}

TEST_F(ConfineTest, ConnectOnlyToListedPorts) {
  Policy p = clientPolicy();
  p.connectAnywhere = false;
  p.connectPorts = {server_.port};
  Report report;
  auto r = runConfined(p, &report);
  if (!report.tcpRules) GTEST_SKIP() << "kernel lacks Landlock ABI 4: " << report.Line();
  EXPECT_EQ(r["connect-server"], "0");
  EXPECT_EQ(r["connect-other"], err(EACCES));
}

TEST_F(ConfineTest, AbiHeldAtOneNamesWhatIsMissingAndAllowedActionsStillWork) {
  Policy p = clientPolicy();
  p.maxAbi = 1;
  Report report;
  auto r = runConfined(p, &report);
  ASSERT_EQ(report.abi, 1) << report.Line();
  EXPECT_EQ(report.Line(),
            "confinement: Landlock ABI 1 (files), no TCP rules (Landlock held at ABI 1), "
            "no signal scoping (Landlock held at ABI 1), seccomp on, no_new_privs on");

  EXPECT_EQ(r["read-canary"], err(EACCES));
  EXPECT_EQ(r["write-forbidden"], err(EACCES));
  EXPECT_EQ(r["read-allowed"], "0");
  EXPECT_EQ(r["write-allowed"], "0");
  EXPECT_EQ(r["exec-allowed"], "0");
  // Without ABI 4 the port is refused only because the parent holds it.
  EXPECT_EQ(r["bind-other"], err(EADDRINUSE));
}

TEST_F(ConfineTest, ApplyConfinesTheCallingProcess) {
  auto r = runChild([&](ProbeOut& out) {
    Report report = Apply(clientPolicy());
    out.Put("line", report.Line());
    out.Put("read-canary", TryOpen(root_ / "forbidden" / "canary", O_RDONLY));
    out.Put("read-allowed", TryOpen(root_ / "allowed" / "note", O_RDONLY));
    out.Put("ptrace-parent", ErrnoOf(::ptrace(PTRACE_SEIZE, ::getppid(), nullptr, nullptr)));
  });
  EXPECT_EQ(r["line"].find("confinement: Landlock ABI "), 0U) << r["line"];
  EXPECT_EQ(r["read-canary"], err(EACCES));
  EXPECT_EQ(r["read-allowed"], "0");
  EXPECT_EQ(r["ptrace-parent"], err(EPERM));
}

}  // namespace
}  // namespace quorvel::reader::confine
