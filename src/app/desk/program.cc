// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "common/subprocess.h"
#include "common/unique_fd.h"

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

std::vector<std::string> ProgramEnv(const std::vector<std::string>& env) {
  // What a helper needs to find its own helpers, speak the user's language
  // and keep its temporary files: nothing that names a socket, an agent or
  // a display (the session bus, ssh-agent, gpg-agent, the X server).
  static constexpr std::string_view kNames[] = {"PATH", "HOME", "LANG",  "LANGUAGE",
                                                "LC_*", "TZ",   "TMPDIR"};
  return proc::AllowedEnv(env, kNames);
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
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe for", argv[0], errno));
  fs::UniqueFd readEnd(fds[0]);
  fs::UniqueFd writeEnd(fds[1]);
  // Rung when a stop is asked for, so that the wait below wakes at once.
  fs::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) return Fail(Error::Sys("eventfd for", argv[0], errno));

  // A session and process group of its own, standard input on /dev/null,
  // and nothing else the reader holds open (the inbox's lock, a stored
  // file): only the output pipe, as both standard output and error.
  proc::Command cmd;
  cmd.path = program;
  cmd.argv = argv;
  cmd.env = options.env ? *options.env : ProgramEnv(proc::CurrentEnv());
  cmd.handOn = {{.fd = writeEnd.get(), .target = 1}, {.fd = writeEnd.get(), .target = 2}};
  const Clock::time_point started = Clock::now();
  QV_ASSIGN_OR_RETURN(const proc::Started child, proc::Spawn(cmd));
  const pid_t pid = child.pid;
  writeEnd.Close();

  // The program's end, seen without reaping it: while it is not reaped, its
  // process ID cannot be taken by another process, so that the group it
  // leads is still its own when it is killed.
  const fs::UniqueFd exitFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const auto hasEnded = [pid] {
    Result<std::optional<proc::ExitStatus>> ended = proc::Poll(pid, proc::Reap::kNo);
    return !ended || ended->has_value();
  };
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
    if (!drainUntil && (exitFd.get() >= 0 ? ready(exitAt) : hasEnded())) {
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
  QV_ASSIGN_OR_RETURN(const proc::ExitStatus ended, proc::Wait(pid));
  result.status = ended.ShellCode();
  return result;
}

}  // namespace quorvel::desk
