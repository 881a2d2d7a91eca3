// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "common/unique_fd.h"

extern char** environ;

namespace quorvel::desk {
namespace {

// What a helper may print before the rest is dropped: its last line names
// the problem, and a hostile document must not fill the reader's memory.
constexpr std::size_t kOutputCap = std::size_t{256} * 1024;

// How long output is still read once the program has ended, for a process
// outside its group that holds the pipe open (bwrap's sandboxed child has a
// session of its own, and ends with bwrap).
constexpr std::chrono::milliseconds kDrainAfterEnd{2000};

// How often the program's end is looked for where the kernel has no pidfd.
constexpr int kEndPollMs = 50;

using Clock = std::chrono::steady_clock;

// Milliseconds from now until `t`, rounded up, for poll(): 0 once it is past.
int msUntil(Clock::time_point t) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

// Whether the child `pid` has ended, leaving it to be reaped.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Waits for the child `pid`, which runs `name`: its exit status, or 128 +
// the signal that ended it.
Result<int> reap(pid_t pid, const std::string& name) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail(Error::Sys("wait for", name, errno));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string FindProgram(const std::string& name, const std::string& path) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) {
    return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    // An empty or relative element would look in the working directory.
    if (!dir.empty() && dir.front() == '/') {
      const std::string candidate = fmt::format("{}/{}", dir, name);
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  return FindProgram(name, path != nullptr ? path : "/usr/bin:/bin");
}

std::string LastLine(const std::string& output) {
  std::size_t end = output.size();
  while (end > 0) {
    while (end > 0 && (output[end - 1] == '\n' || output[end - 1] == '\r')) --end;
    if (end == 0) break;
    const std::size_t begin = output.rfind('\n', end - 1);
    const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
    std::string line = output.substr(from, end - from);
    if (line.find_first_not_of(" \t") != std::string::npos) return line;
    end = from;
  }
  return {};
}

Result<ProgramResult> RunProgram(const std::vector<std::string>& argv,
                                 const ProgramOptions& options) {
  if (argv.empty()) return Fail("run: no program");
  const std::string program = FindInPath(argv[0]);
  if (program.empty()) {
    return Fail(Error::Sys("run", argv[0], ENOENT));
  }
  ProgramResult result;
  if (options.stop.stop_requested()) {
    result.stopped = true;
    return result;
  }
  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args = pointers(argv);
  std::vector<std::string> ownEnv;
  if (!options.env) {
    for (char** e = environ; *e != nullptr; ++e) ownEnv.emplace_back(*e);
  }
  std::vector<char*> envp = pointers(options.env ? *options.env : ownEnv);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe for", argv[0], errno));
  fs::UniqueFd readEnd(fds[0]);
  fs::UniqueFd writeEnd(fds[1]);
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe for", argv[0], errno));
  fs::UniqueFd errRead(errPipe[0]);
  fs::UniqueFd errWrite(errPipe[1]);
  // Rung when a stop is asked for, so that the wait below wakes at once.
  fs::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) return Fail(Error::Sys("eventfd for", argv[0], errno));

  const Clock::time_point started = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return Fail(Error::Sys("fork for", argv[0], errno));
  if (pid == 0) {
    ::setpgid(0, 0);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(writeEnd.get(), 1);
    ::dup2(writeEnd.get(), 2);
    // Marked, not closed: the error pipe must survive until execve.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(program.c_str(), args.data(), envp.data());
    const int err = errno;
    (void)!::write(errWrite.get(), &err, sizeof err);
    ::_exit(127);
  }
  // Set on both sides, so that the group exists whichever runs first; here
  // it fails only when the child has set it already and gone on to execve.
  ::setpgid(pid, pid);
  writeEnd.Close();
  errWrite.Close();

  int execErr = 0;
  ssize_t got;
  do {
    got = ::read(errRead.get(), &execErr, sizeof execErr);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof execErr)) {
    (void)reap(pid, argv[0]);
    return Fail(Error::Sys("run", program, execErr));
  }

  // The program's end, seen without reaping it: while it is not reaped, its
  // process ID cannot be taken by another process, so that the group it
  // leads is still its own when it is killed.
  const fs::UniqueFd exitFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const std::stop_callback onStop(options.stop, [&wake] {
    const std::uint64_t one = 1;
    (void)!::write(wake.get(), &one, sizeof one);
  });
  const auto killGroup = [pid] { ::kill(-pid, SIGKILL); };
  std::optional<Clock::time_point> deadline;
  if (options.deadline > std::chrono::milliseconds::zero()) deadline = started + options.deadline;
  std::optional<Clock::time_point> drainUntil;  // set when the program has ended
  bool killed = false;
  bool stopSeen = false;
  char buf[8192];
  while (readEnd.get() >= 0 || !drainUntil) {
    pollfd polled[3];
    nfds_t n = 0;
    int outAt = -1;
    int exitAt = -1;
    int wakeAt = -1;
    if (readEnd.get() >= 0) {
      outAt = static_cast<int>(n);
      polled[n++] = {readEnd.get(), POLLIN, 0};
    }
    if (!drainUntil && exitFd.get() >= 0) {
      exitAt = static_cast<int>(n);
      polled[n++] = {exitFd.get(), POLLIN, 0};
    }
    if (!stopSeen) {
      wakeAt = static_cast<int>(n);
      polled[n++] = {wake.get(), POLLIN, 0};
    }
    int timeout = -1;
    if (drainUntil) {
      timeout = msUntil(*drainUntil);
    } else {
      if (deadline && !killed) timeout = msUntil(*deadline);
      // Without a pidfd (before Linux 5.3) the end is looked for now and then.
      if (exitFd.get() < 0 && (timeout < 0 || timeout > kEndPollMs)) timeout = kEndPollMs;
    }
    if (::poll(polled, n, timeout) < 0 && errno != EINTR) {
      // Nothing can be waited for: end the program rather than hang.
      if (!drainUntil) killGroup();
      break;
    }
    const auto ready = [&](int at) { return at >= 0 && polled[at].revents != 0; };
    if (ready(outAt)) {
      const ssize_t r = ::read(readEnd.get(), buf, sizeof buf);
      if (r > 0) {
        const std::size_t room = kOutputCap - std::min(kOutputCap, result.output.size());
        result.output.append(buf, std::min(room, static_cast<std::size_t>(r)));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        readEnd.Close();
      }
    }
    const Clock::time_point now = Clock::now();
    if (!drainUntil && (exitFd.get() >= 0 ? ready(exitAt) : hasEnded(pid))) {
      // Whatever it left running in its group goes with it.
      killGroup();
      drainUntil = now + kDrainAfterEnd;
    }
    if (ready(wakeAt)) {
      stopSeen = true;
      if (drainUntil) break;
      if (!killed) {
        killGroup();
        killed = true;
        result.stopped = true;
      }
    }
    if (!drainUntil && !killed && deadline && now >= *deadline) {
      killGroup();
      killed = true;
      result.timedOut = true;
    }
    if (drainUntil && now >= *drainUntil) break;
  }
  QV_ASSIGN_OR_RETURN(result.status, reap(pid, argv[0]));
  return result;
}

}  // namespace quorvel::desk
