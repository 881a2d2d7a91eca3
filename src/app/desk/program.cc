// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "common/unique_fd.h"

extern char** environ;

namespace quorvel::desk {
namespace {

// What a helper may print before the rest is dropped: its last line names
// the problem, and a hostile document must not fill the reader's memory.
constexpr std::size_t kOutputCap = std::size_t{256} * 1024;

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
                                 const std::optional<std::vector<std::string>>& env) {
  if (argv.empty()) return Fail("run: no program");
  const std::string program = FindInPath(argv[0]);
  if (program.empty()) {
    return Fail(Error::Sys("run", argv[0], ENOENT));
  }
  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args = pointers(argv);
  std::vector<std::string> ownEnv;
  if (!env) {
    for (char** e = environ; *e != nullptr; ++e) ownEnv.emplace_back(*e);
  }
  std::vector<char*> envp = pointers(env ? *env : ownEnv);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe for", argv[0], errno));
  fs::UniqueFd readEnd(fds[0]);
  fs::UniqueFd writeEnd(fds[1]);
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe for", argv[0], errno));
  fs::UniqueFd errRead(errPipe[0]);
  fs::UniqueFd errWrite(errPipe[1]);

  const pid_t pid = ::fork();
  if (pid < 0) return Fail(Error::Sys("fork for", argv[0], errno));
  if (pid == 0) {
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
  writeEnd.Close();
  errWrite.Close();

  int execErr = 0;
  ssize_t got;
  do {
    got = ::read(errRead.get(), &execErr, sizeof execErr);
  } while (got < 0 && errno == EINTR);

  ProgramResult result;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t room = kOutputCap - std::min(kOutputCap, result.output.size());
    result.output.append(buf, std::min(room, static_cast<std::size_t>(n)));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail(Error::Sys("wait for", argv[0], errno));
  }
  if (got == static_cast<ssize_t>(sizeof execErr)) {
    return Fail(Error::Sys("run", program, execErr));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace quorvel::desk
