// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/client_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/path.h"
#include "common/unique_fd.h"
#include "reader/link/nym_client_blob.h"

extern char** environ;

namespace quorvel::reader {
namespace {

// A NULL-terminated array of C strings, built before fork: between fork and
// exec the child may only make async-signal-safe calls, so no allocation.
class CStringArray {
 public:
  explicit CStringArray(std::vector<std::string> items) : items_(std::move(items)) {
    ptrs_.reserve(items_.size() + 1);
    for (std::string& s : items_) ptrs_.push_back(s.data());
    ptrs_.push_back(nullptr);
  }
  char* const* get() const { return ptrs_.data(); }

 private:
  std::vector<std::string> items_;
  std::vector<char*> ptrs_;
};

using Fd = fs::UniqueFd;

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Runs in the forked child: async-signal-safe calls only, then exec. On
// failure the exec errno goes to `errFd` and the child exits.
[[noreturn]] void execChild(pid_t parent, int nullFd, int errFd, const char* bin, char* const* argv,
                            char* const* envp) {
  // Tie the child to the reader: it gets SIGKILL when the reader goes. The
  // reader may already have gone before the request took effect.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  // A process group of its own: a terminal's Ctrl+C reaches the reader
  // alone, and the reader decides when its child stops.
  ::setpgid(0, 0);

  ::dup2(nullFd, STDIN_FILENO);
  ::dup2(nullFd, STDOUT_FILENO);
  ::dup2(nullFd, STDERR_FILENO);

  // Handlers vanish at exec but ignored signals and the mask would carry
  // over; the reader's handlers must not run here before exec either, so
  // dispositions are reset while everything is still blocked.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::execve(bin, argv, envp);
  int err = errno;
  ssize_t unused = ::write(errFd, &err, sizeof err);
  (void)unused;
  ::_exit(127);
}

// Starts `binPath` with `args`, output discarded and stdin empty, in the
// environment `env` (the reader's own when absent). The program is run by
// its path, never looked up in PATH.
Result<pid_t> spawn(const std::string& binPath, const std::vector<std::string>& args,
                    const std::optional<std::vector<std::string>>& env) {
  std::vector<std::string> argvItems{binPath};
  argvItems.insert(argvItems.end(), args.begin(), args.end());
  CStringArray argv(std::move(argvItems));
  std::optional<CStringArray> envItems;
  if (env) envItems.emplace(*env);
  char* const* envp = envItems ? envItems->get() : environ;

  Fd nullFd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (nullFd.get() < 0) return Fail(Error::Sys("open", "/dev/null", errno));
  // Closed by a successful exec; a failed one writes its errno here.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe", "", errno));
  Fd errRead(pipeFds[0]);
  Fd errWrite(pipeFds[1]);

  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) execChild(parent, nullFd.get(), errWrite.get(), binPath.c_str(), argv.get(), envp);
  int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errWrite.Close();
  if (pid < 0) return Fail(Error::Sys("fork/exec", binPath, forkErr));

  int execErr = 0;
  ssize_t n;
  do {
    n = ::read(errRead.get(), &execErr, sizeof execErr);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof execErr)) {
    reap(pid);
    return Fail(Error::Sys("fork/exec", binPath, execErr));
  }
  return pid;
}

std::vector<std::string> currentEnv() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

// Creates the executable without syncing it to disk: it lives for one run.
Status writeExecutable(const std::string& binPath, std::string_view bytes) {
  Fd f(::open(binPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700));
  if (f.get() < 0) return Fail(Error::Sys("open", binPath, errno));
  QV_RETURN_IF_ERROR(fs::WriteAll(f.get(), bytes, binPath));
  if (::close(f.Release()) != 0) return Fail(Error::Sys("close", binPath, errno));
  return {};
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  pid_ = std::exchange(other.pid_, -1);
  return *this;
}

std::optional<std::string> ChildProcess::Ended() const {
  if (pid_ <= 0) return std::nullopt;
  siginfo_t info{};
  int rc;
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0 || info.si_pid == 0) return std::nullopt;
  if (info.si_code == CLD_EXITED) return fmt::format("exited with status {}", info.si_status);
  return fmt::format("was killed by signal {} ({})", info.si_status, ::strsignal(info.si_status));
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  // Reaping also covers a child that had ended by itself.
  reap(std::exchange(pid_, -1));
}

namespace {

constexpr std::string_view kExtractionPrefix = "quorvel-reader-";

// $TMPDIR, or /tmp, with a trailing slash.
std::string tmpBase() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  return base;
}

// Waits for the lock on the directory open at `fd`.
bool lockExclusive(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

void removeStaleExtractions() {
  const std::string base = tmpBase();
  Fd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (baseFd.get() < 0) return;
  DIR* listing = ::fdopendir(::dup(baseFd.get()));
  if (listing == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (name.size() == kExtractionPrefix.size() + 6 && name.starts_with(kExtractionPrefix)) {
      names.emplace_back(name);
    }
  }
  ::closedir(listing);

  for (const std::string& name : names) {
    // Only our own real directories: never a link, never another user's.
    Fd dir(::openat(baseFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    // A running reader holds its lock for the whole run. One that has made
    // its directory but not yet locked it has not written the executable
    // either, and it writes only under the lock, so its directory is left.
    if (!lockExclusive(dir.get(), /*wait=*/false)) continue;
    struct stat bin {};
    if (::fstatat(dir.get(), "nym-client", &bin, AT_SYMLINK_NOFOLLOW) != 0) continue;
    (void)fs::RemoveAll(base + name);
  }
}

Result<ExtractedClient> extractNymClient() {
  const std::string base = tmpBase();
  std::string pattern = base + std::string(kExtractionPrefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    return FailWrap("mktemp", Error::Sys("mkdtemp", base + "quorvel-reader-*", errno));
  }
  ExtractedClient out{path::Join({pattern, "nym-client"}), pattern,
                      Fd(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
  // Held for the whole run: it tells a later start that the directory is in
  // use, and one left unlocked belongs to a reader that was killed.
  if (out.lock.get() < 0 || !lockExclusive(out.lock.get(), /*wait=*/true)) {
    const int err = errno;
    (void)fs::RemoveAll(out.tmpDir);
    return FailWrap("extract nym-client", Error::Sys("lock", out.tmpDir, err));
  }

  auto bytes = carriedFile(kNymClientResource);
  if (!bytes) {
    (void)fs::RemoveAll(out.tmpDir);
    return FailWrap("embedded nym-client not found", std::move(bytes).error());
  }
  if (auto s = writeExecutable(out.binPath, *bytes); !s) {
    (void)fs::RemoveAll(out.tmpDir);
    return FailWrap("extract nym-client", std::move(s).error());
  }
  return out;
}

std::optional<std::vector<std::string>> childEnvFrom(const std::string& nymHome,
                                                     const std::vector<std::string>& readerEnv) {
  if (nymHome.empty()) return std::nullopt;
  std::vector<std::string> env;
  env.reserve(readerEnv.size() + 2);
  for (const std::string& e : readerEnv) {
    // NYM_HOME_DIR takes precedence over HOME in the official client, so it
    // goes too: the state must land in the data directory.
    if (e.starts_with("HOME=") || e.starts_with("USERPROFILE=") || e.starts_with("NYM_HOME_DIR=")) {
      continue;
    }
    env.push_back(e);
  }
  env.push_back("HOME=" + nymHome);
  env.push_back("USERPROFILE=" + nymHome);
  return env;
}

std::optional<std::vector<std::string>> childEnv(const std::string& nymHome) {
  if (nymHome.empty()) return std::nullopt;
  return childEnvFrom(nymHome, currentEnv());
}

Status initNymClient(const std::string& binPath, const std::string& id,
                     const std::string& nymHome) {
  // The outcome does not matter: an identity made in an earlier run makes
  // init fail, and the run that follows reports any real trouble.
  if (auto pid = spawn(binPath, {"init", "--id", id}, childEnv(nymHome))) reap(*pid);
  return {};
}

Result<ChildProcess> startNymClient(const std::string& binPath, const std::string& id,
                                    std::int64_t wsPort, const std::string& nymHome) {
  auto pid =
      spawn(binPath, {"run", "--id", id, "--port", std::to_string(wsPort)}, childEnv(nymHome));
  if (!pid) return FailWrap("nym-client start", std::move(pid).error());
  return ChildProcess(*pid);
}

}  // namespace quorvel::reader
