// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "common/signal_text.h"
#include "common/unique_fd.h"

extern char** environ;

namespace quorvel::proc {
namespace {

using Fd = fs::UniqueFd;

// A NULL-terminated array of C strings, built before fork.
class CStringArray {
 public:
  explicit CStringArray(const std::vector<std::string>& items) : items_(items) {
    ptrs_.reserve(items_.size() + 1);
    for (std::string& s : items_) ptrs_.push_back(s.data());
    ptrs_.push_back(nullptr);
  }
  char* const* get() const { return ptrs_.data(); }

 private:
  std::vector<std::string> items_;
  std::vector<char*> ptrs_;
};

// Descriptors handed on at most: the child moves them through a fixed array.
constexpr std::size_t kMaxHandOn = 16;

// What the child needs, with every number and array ready: after the fork
// it only reads this.
struct ChildPlan {
  const char* path;
  char* const* argv;
  char* const* envp;
  const HandOn* handOn;
  std::size_t handOnCount;
  const int* ignore;
  std::size_t ignoreCount;
  int deathSignal;
  pid_t parent;
  const std::function<int()>* beforeExec;
  int nullFd;
  int errFd;
  int highestTarget;  // at least 2
  int fdLimit;        // for a kernel without close_range
};

// The child's report to its parent goes through the error pipe, which a
// successful exec closes: the step's result, then an errno on failure.
void writeInt(int fd, int value) { (void)!::write(fd, &value, sizeof value); }

bool isTarget(const ChildPlan& plan, int fd) {
  for (std::size_t i = 0; i < plan.handOnCount; ++i) {
    if (plan.handOn[i].target == fd) return true;
  }
  return false;
}

// Closes [from, to]; close_range where the kernel has it.
void closeRange(int from, int to, int fdLimit) {
  if (from > to) return;
  if (::close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0) == 0) return;
  for (int fd = from; fd <= std::min(to, fdLimit); ++fd) ::close(fd);
}

// Runs in the forked child: async-signal-safe calls only, then exec.
[[noreturn]] void runChild(const ChildPlan& plan) {
  bool stepWritten = false;
  int errFd = plan.errFd;
  const auto fail = [&](int err) {
    if (!stepWritten) writeInt(errFd, 0);
    writeInt(errFd, err);
    ::_exit(127);
  };

  if (plan.deathSignal != 0) {
    ::prctl(PR_SET_PDEATHSIG, plan.deathSignal);
    // The parent may have gone before the request took effect.
    if (::getppid() != plan.parent) ::_exit(127);
  }
  // A session of its own: no controlling terminal, and a process group of
  // its own, which the terminal's Ctrl+C does not reach.
  if (::setsid() < 0) fail(errno);

  // Every descriptor this step uses is first moved above every target, so
  // that placing one never overwrites another still to be placed.
  const int floor = plan.highestTarget + 1;
  errFd = ::fcntl(plan.errFd, F_DUPFD_CLOEXEC, floor);
  if (errFd < 0) {
    errFd = plan.errFd;
    fail(errno);
  }
  const int nullFd = ::fcntl(plan.nullFd, F_DUPFD_CLOEXEC, floor);
  if (nullFd < 0) fail(errno);
  int moved[kMaxHandOn];
  for (std::size_t i = 0; i < plan.handOnCount; ++i) {
    moved[i] = ::fcntl(plan.handOn[i].fd, F_DUPFD_CLOEXEC, floor);
    if (moved[i] < 0) fail(errno);
  }
  // dup2 leaves the new descriptor open across exec.
  for (std::size_t i = 0; i < plan.handOnCount; ++i) {
    if (::dup2(moved[i], plan.handOn[i].target) < 0) fail(errno);
  }
  for (int fd = 0; fd <= 2; ++fd) {
    if (!isTarget(plan, fd) && ::dup2(nullFd, fd) < 0) fail(errno);
  }
  // Handlers vanish at exec but ignored signals and the mask would carry
  // over; this process's handlers must not run here before exec either, so
  // dispositions are reset while everything is still blocked.
  struct sigaction sa {};
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    sa.sa_handler = std::find(plan.ignore, plan.ignore + plan.ignoreCount, sig) !=
                            plan.ignore + plan.ignoreCount
                        ? SIG_IGN
                        : SIG_DFL;
    ::sigaction(sig, &sa, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);

  // Last but for the closing, so that nothing above needs a right a
  // confinement takes away, while what it was prepared with (a ruleset's
  // descriptor) is still open.
  writeInt(errFd, *plan.beforeExec ? (*plan.beforeExec)() : 0);
  stepWritten = true;

  // Nothing else of this process's reaches the program; the error pipe
  // stays until the exec closes it.
  for (int fd = 3; fd < floor; ++fd) {
    if (!isTarget(plan, fd)) ::close(fd);
  }
  closeRange(floor, errFd - 1, plan.fdLimit);
  closeRange(errFd + 1, INT_MAX, plan.fdLimit);

  ::execve(plan.path, plan.argv, plan.envp);
  fail(errno);
  ::_exit(127);  // not reached
}

// Reads one int from the child's error pipe; false at its end.
bool readInt(int fd, int& out) {
  ssize_t n;
  do {
    n = ::read(fd, &out, sizeof out);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof out);
}

ExitStatus statusOf(const siginfo_t& info) {
  return ExitStatus{.killed = info.si_code != CLD_EXITED, .value = info.si_status};
}

int waitOptions(Reap reap) { return WEXITED | (reap == Reap::kNo ? WNOWAIT : 0); }

}  // namespace

Result<Started> Spawn(const Command& cmd) {
  if (cmd.handOn.size() > kMaxHandOn) {
    return Fail(Error::Sys("fork/exec", cmd.path, EMFILE));
  }
  // Everything that allocates or opens happens here, before the fork.
  CStringArray argv(cmd.argv);
  std::optional<CStringArray> envItems;
  if (cmd.env) envItems.emplace(*cmd.env);
  Fd nullFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (nullFd.get() < 0) return Fail(Error::Sys("open", "/dev/null", errno));
  // Closed by a successful exec; a failed one writes its errno here.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe", "", errno));
  Fd errRead(pipeFds[0]);
  Fd errWrite(pipeFds[1]);

  int highestTarget = 2;
  for (const HandOn& h : cmd.handOn) highestTarget = std::max(highestTarget, h.target);
  rlimit files{};
  const int fdLimit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < (1U << 20)
                          ? static_cast<int>(files.rlim_cur)
                          : 1 << 20;
  const ChildPlan plan{
      .path = cmd.path.c_str(),
      .argv = argv.get(),
      .envp = envItems ? envItems->get() : environ,
      .handOn = cmd.handOn.data(),
      .handOnCount = cmd.handOn.size(),
      .ignore = cmd.ignore.data(),
      .ignoreCount = cmd.ignore.size(),
      .deathSignal = cmd.deathSignal,
      .parent = ::getpid(),
      .beforeExec = &cmd.beforeExec,
      .nullFd = nullFd.get(),
      .errFd = errWrite.get(),
      .highestTarget = highestTarget,
      .fdLimit = fdLimit,
  };

  // Blocked around the fork: no handler of this process runs in the child.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0) runChild(plan);
  const int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errWrite.Close();
  if (pid < 0) return Fail(Error::Sys("fork/exec", cmd.path, forkErr));

  Started started{.pid = pid, .stepResult = 0};
  int execErr = 0;
  if (readInt(errRead.get(), started.stepResult) && readInt(errRead.get(), execErr)) {
    (void)Wait(pid);
    return Fail(Error::Sys("fork/exec", cmd.path, execErr));
  }
  return started;
}

std::string ExitStatus::Text() const {
  if (killed) return fmt::format("was killed by signal {} ({})", value, SignalText(value));
  return fmt::format("exited with status {}", value);
}

Result<ExitStatus> Wait(pid_t pid, Reap reap) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, waitOptions(reap)) < 0) {
    if (errno != EINTR) return Fail(Error::Sys("wait for", std::to_string(pid), errno));
  }
  return statusOf(info);
}

Result<std::optional<ExitStatus>> Poll(pid_t pid, Reap reap) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, waitOptions(reap) | WNOHANG) < 0) {
    if (errno != EINTR) return Fail(Error::Sys("wait for", std::to_string(pid), errno));
  }
  if (info.si_pid == 0) return std::optional<ExitStatus>();  // still running
  return std::optional(statusOf(info));
}

Result<std::optional<ExitStatus>> WaitFor(pid_t pid, std::chrono::milliseconds limit, Reap reap) {
  // A pidfd turns the child's end into an event that poll can wait for.
  Fd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (pidFd.get() < 0) return Fail(Error::Sys("pidfd_open", std::to_string(pid), errno));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd pfd{pidFd.get(), POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Fail(Error::Sys("poll", "pidfd", errno));
    if (ready == 0) return std::optional<ExitStatus>();
    return Poll(pid, reap);
  }
}

void KillGroupAndReap(pid_t pid) {
  if (pid <= 0) return;
  // The group may be gone while the child waits to be reaped: the child
  // itself is then killed by its pid.
  if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
  (void)Wait(pid);
}

std::vector<std::string> CurrentEnv() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

std::vector<std::string> AllowedEnv(const std::vector<std::string>& env,
                                    std::span<const std::string_view> names) {
  std::vector<std::string> out;
  for (const std::string& entry : env) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view name = std::string_view(entry).substr(0, eq);
    const bool allowed = std::any_of(names.begin(), names.end(), [&](std::string_view n) {
      if (n.ends_with('*')) return name.starts_with(n.substr(0, n.size() - 1));
      return name == n;
    });
    if (allowed) out.push_back(entry);
  }
  return out;
}

}  // namespace quorvel::proc
