// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/client_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/path.h"
#include "common/subprocess.h"
#include "common/unique_fd.h"
#include "reader/link/emergency_cleanup.h"
#include "reader/link/nym_client_blob.h"

namespace quorvel::reader {
namespace {

using Fd = fs::UniqueFd;

struct Spawned {
  pid_t pid;
  std::unique_ptr<OutputTail> tail;
  confine::Report confinement;
};

// Starts `binPath` with `args`, stdout discarded, stderr kept in a tail and
// stdin empty, in the environment `env`. The program is run by its path,
// never looked up in PATH.
Result<Spawned> spawn(const std::string& binPath, const std::vector<std::string>& args,
                      std::vector<std::string> env, const Confinement& confinement) {
  // Everything that allocates or opens happens here, before the fork.
  std::optional<confine::Prepared> prepared;
  if (confinement) prepared.emplace(confine::Prepare(*confinement));
  int outFds[2];
  if (::pipe2(outFds, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe", "", errno));
  Fd stderrRead(outFds[0]);
  Fd stderrWrite(outFds[1]);

  proc::Command cmd;
  cmd.path = binPath;
  cmd.argv = {binPath};
  cmd.argv.insert(cmd.argv.end(), args.begin(), args.end());
  cmd.env = std::move(env);
  cmd.handOn = {{stderrWrite.get(), STDERR_FILENO}};
  // Tied to the thread that starts it: it gets SIGKILL when that thread,
  // and so the reader, goes.
  cmd.deathSignal = SIGKILL;
  // The steps of the confinement the kernel refused come back as the
  // step's result.
  cmd.beforeExec = [&prepared] { return prepared ? confine::ApplyInChild(*prepared) : 0; };
  QV_ASSIGN_OR_RETURN(const proc::Started started, proc::Spawn(cmd));
  stderrWrite.Close();

  confine::Report report;
  if (prepared) {
    report = confine::AfterApply(std::move(prepared->report), started.stepResult);
  } else {
    report.landlockOff = report.seccompOff = "not asked for";
  }
  return Spawned{started.pid, std::make_unique<OutputTail>(std::move(stderrRead)),
                 std::move(report)};
}

// What a child that exited last wrote, the stand-in's banner left out.
std::string lastWords(const OutputTail* tail) {
  if (tail == nullptr) return "";
  // Its end is in sight: let the drain catch up with what it wrote last.
  tail->WaitForEnd(std::chrono::milliseconds(200));
  return withoutStandInBanner(tail->Text());
}

// Creates the executable without syncing it to disk: it lives for one run.
Status writeExecutable(Env& env, const std::string& binPath, std::string_view bytes) {
  QV_ASSIGN_OR_RETURN(const int fd, env.open(binPath, O_WRONLY | O_CREAT | O_EXCL, 0700));
  Status written = env.writeAll(fd, bytes, binPath);
  Status closed = env.close(fd, binPath);
  QV_RETURN_IF_ERROR(written);
  return closed;
}

}  // namespace

OutputTail::OutputTail(fs::UniqueFd readEnd) : readEnd_(std::move(readEnd)) {
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) == 0) {
    stopRead_ = Fd(stop[0]);
    stopWrite_ = Fd(stop[1]);
  }
  thread_ = std::thread([this] { drain(); });
}

OutputTail::~OutputTail() {
  // A grandchild may hold the pipe open: the drain is told to stop.
  if (stopWrite_.get() >= 0) (void)!::write(stopWrite_.get(), "x", 1);
  thread_.join();
}

void OutputTail::drain() {
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{readEnd_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
    const int n = ::poll(fds, stopRead_.get() >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN) != 0) break;
    const ssize_t got = ::read(readEnd_.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::lock_guard lock(mu_);
    kept_.append(buf, static_cast<std::size_t>(got));
    if (kept_.size() > kKeep) kept_.erase(0, kept_.size() - kKeep);
  }
  std::lock_guard lock(mu_);
  done_ = true;
  ended_.notify_all();
}

std::string OutputTail::Text() const {
  std::lock_guard lock(mu_);
  std::string_view text = kept_;
  // A cut in the middle of a line starts at the next whole one.
  if (kept_.size() == kKeep) {
    if (std::size_t nl = text.find('\n'); nl != std::string_view::npos) text.remove_prefix(nl + 1);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

void OutputTail::WaitForEnd(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mu_);
  ended_.wait_for(lock, limit, [this] { return done_; });
}

ChildProcess::ChildProcess(pid_t pid, std::unique_ptr<OutputTail> tail, confine::Report confinement)
    : pid_(pid), tail_(std::move(tail)), confinement_(std::move(confinement)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      tail_(std::move(other.tail_)),
      confinement_(std::move(other.confinement_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
    tail_ = std::move(other.tail_);
    confinement_ = std::move(other.confinement_);
  }
  return *this;
}

std::optional<ClientEnding> ChildProcess::Ending() const {
  if (pid_ <= 0) return std::nullopt;
  auto polled = proc::Poll(pid_, proc::Reap::kNo);
  if (!polled) return std::nullopt;
  const std::optional<proc::ExitStatus> ended = *polled;
  if (!ended) return std::nullopt;
  // A child killed by a signal did not choose to end: what it wrote before
  // says nothing about why.
  return ClientEnding{*ended, ended->killed ? "" : lastWords(tail_.get())};
}

std::optional<std::string> ChildProcess::Ended() const {
  std::optional<ClientEnding> ending = Ending();
  if (!ending) return std::nullopt;
  if (ending->words.empty()) return ending->status.Text();
  return fmt::format("{} (it said: {})", ending->status.Text(), ending->words);
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  unregisterChild(pid_);
  ::kill(pid_, SIGKILL);
  // Reaping also covers a child that had ended by itself.
  (void)proc::Wait(std::exchange(pid_, -1));
  tail_.reset();
}

ExtractedClient::ExtractedClient(std::string bin, std::string dir, fs::UniqueFd dirLock, Env& fsEnv)
    : binPath(std::move(bin)), tmpDir(std::move(dir)), lock(std::move(dirLock)), env(&fsEnv) {
  registerExtraction(binPath, tmpDir);
}

ExtractedClient::ExtractedClient(ExtractedClient&& other) noexcept
    : binPath(std::move(other.binPath)),
      tmpDir(std::exchange(other.tmpDir, {})),
      lock(std::move(other.lock)),
      env(other.env) {}

std::string ExtractedClient::clientTmp() const {
  return path::Join({tmpDir, std::string(kClientTmpName)});
}

ExtractedClient::~ExtractedClient() {
  if (tmpDir.empty()) return;
  unregisterExtraction(tmpDir);
  (void)env->removeAll(tmpDir);
  lock.Close();
}

namespace {

constexpr std::string_view kExtractionPrefix = "quorvel-reader-";

// $TMPDIR, or /tmp.
std::string tmpBase() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Why `binPath` cannot be run where it is, or "" when it can. access()
// asks the kernel the question exec would: the mount's noexec flag, the
// file's mode, a security module's file rules.
std::string whyNotRunnable(const std::string& dir, const std::string& binPath) {
  struct statvfs vfs {};
  if (::statvfs(dir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_NOEXEC) != 0)
    return "its file system is mounted noexec";
  if (::faccessat(AT_FDCWD, binPath.c_str(), X_OK, AT_EACCESS) != 0)
    return std::generic_category().message(errno);
  return "";
}

void removeStaleIn(Env& env, const std::string& place) {
  const std::string base = withSlash(place);
  Result<int> opened = env.open(base, O_RDONLY | O_DIRECTORY, 0);
  if (!opened) return;
  Fd baseFd(*opened);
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
    const std::string dirPath = base + name;
    // Only our own real directories: never a link, never another user's.
    Result<int> dirOpened = env.open(dirPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
    if (!dirOpened) continue;
    Fd dir(*dirOpened);
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    // A running reader holds its lock for the whole run. One that has made
    // its directory but not yet locked it has not written the executable
    // either, and it writes only under the lock, so its directory is left.
    if (!env.lock(dir.get(), dirPath, /*wait=*/false)) continue;
    struct stat bin {};
    if (::fstatat(dir.get(), "nym-client", &bin, AT_SYMLINK_NOFOLLOW) != 0) continue;
    (void)env.removeAll(dirPath);
  }
}

// The extraction in the one place `base`.
Result<ExtractedClient> extractIn(Env& env, const std::string& place) {
  const std::string base = withSlash(place);
  std::string pattern = base + std::string(kExtractionPrefix) + "XXXXXX";
  if (Status made = env.makeTempDir(pattern); !made) {
    return FailWrap("mktemp",
                    Error::Sys("mkdtemp", base + "quorvel-reader-*", errnoOf(made.error())));
  }
  // Owned from here on: any failure below removes the directory with it.
  Result<int> opened = env.open(pattern, O_RDONLY | O_DIRECTORY, 0);
  ExtractedClient out(path::Join({pattern, "nym-client"}), pattern, Fd(opened ? *opened : -1), env);
  // Held for the whole run: it tells a later start that the directory is in
  // use, and one left unlocked belongs to a reader that was killed.
  Status locked =
      opened ? env.lock(out.lock.get(), out.tmpDir, /*wait=*/true) : Status(Fail(opened.error()));
  if (!locked) {
    return FailWrap("extract nym-client", Error::Sys("lock", out.tmpDir, errnoOf(locked.error())));
  }

  auto bytes = carriedFile(kNymClientResource);
  if (!bytes) return FailWrap("embedded nym-client not found", std::move(bytes).error());
  if (auto s = writeExecutable(env, out.binPath, *bytes); !s) {
    return FailWrap("extract nym-client", std::move(s).error());
  }
  // SQLite and the C library put their temporary files here, unlinked at
  // once; the directory goes with the extraction.
  if (Status made = env.makeDirs(out.clientTmp(), 0700); !made) {
    return FailWrap("extract nym-client", std::move(made).error());
  }
  return out;
}

}  // namespace

std::vector<std::string> extractionPlaces(const std::string& ownDir) {
  std::vector<std::string> places = {tmpBase()};
  // Private to the user and removed at logout; systemd mounts it without
  // noexec.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
    places.emplace_back(runtime);
  if (!ownDir.empty()) places.push_back(ownDir);
  return places;
}

void removeStaleExtractions(Env& env, const std::vector<std::string>& places) {
  for (const std::string& place : places.empty() ? extractionPlaces() : places)
    removeStaleIn(env, place);
}

Result<ExtractedClient> extractNymClient(Env& env, const std::vector<std::string>& places) {
  const std::vector<std::string> tried = places.empty() ? extractionPlaces() : places;
  std::vector<std::string> refused;
  for (const std::string& place : tried) {
    Result<ExtractedClient> out = extractIn(env, place);
    // A place that takes no directory at all is an error of its own, said
    // as it always was, unless an earlier one could not run the program.
    if (!out && !refused.empty()) {
      refused.push_back(fmt::format("{}: {}", place, out.error().message()));
      continue;
    }
    if (!out) return out;
    const std::string why = whyNotRunnable(out->tmpDir, out->binPath);
    if (why.empty()) return out;
    refused.push_back(fmt::format("{}: {}", place, why));
  }
  return Fail(Error(fmt::format("extract nym-client: cannot run nym-client from {}; set TMPDIR to "
                                "a private directory whose file system can run programs",
                                fmt::join(refused, "; ")),
                    std::make_error_code(std::errc::permission_denied)));
}

std::vector<std::string> childBaseEnv(const std::vector<std::string>& readerEnv) {
  static constexpr std::string_view kNames[] = {
      "PATH", "LANG", "LANGUAGE", "LC_*", "TZ", "TMPDIR",
      // Where the reader's and the client's state live when no data
      // directory says otherwise.
      "HOME", "USERPROFILE", "NYM_HOME_DIR",
      // The official client's TLS roots and logging.
      "SSL_CERT_FILE", "SSL_CERT_DIR", "RUST_LOG", "RUST_BACKTRACE",
      // The stand-ins' and the test build's own.
      "QUORVEL_DEBUG", "QUORVEL_LOOPBACK_PORT_DELAY_MS", "QUORVEL_LOOPBACK_FORM",
      "QUORVEL_LOOPBACK_SENDER_TAG", "QUORVEL_LOOPBACK_FRAGMENT_BYTES",
      "QUORVEL_LOOPBACK_CLOSE_AFTER", "QUORVEL_LOOPBACK_STALL_BYTES",
      "QUORVEL_LOOPBACK_STALLED_MARK", "QUORVEL_LOOPBACK_DROP_AFTER_ANSWER",
      "QUORVEL_LOOPBACK_RUN_FAILS", "QUORVEL_LOOPBACK_OFFICIAL", "QUORVEL_LOOPBACK_INIT_FAILS",
      "QUORVEL_LOOPBACK_RUN_SIGNAL", "QUORVEL_TEST_RECEIVE_PROBE", "QUORVEL_TEST_LANDLOCK_ABI",
      "QUORVEL_TEST_LINK_LIMITS", "QUORVEL_PROBE_*", "ASAN_OPTIONS", "UBSAN_OPTIONS",
      "LSAN_OPTIONS", "TSAN_OPTIONS",
      // The user's runtime directory, where the loopback stand-in keeps its
      // mailboxes; the sockets in it stay out of reach, since no confined
      // part may make a socket of the UNIX family.
      "XDG_RUNTIME_DIR"};
  return proc::AllowedEnv(readerEnv, kNames);
}

std::vector<std::string> childEnvFrom(const std::string& nymHome,
                                      const std::vector<std::string>& readerEnv,
                                      const std::string& tmpDir) {
  std::vector<std::string> env = childBaseEnv(readerEnv);
  if (!nymHome.empty()) {
    // NYM_HOME_DIR takes precedence over HOME in the official client, so it
    // goes too: the state must land in the data directory.
    std::erase_if(env, [](const std::string& e) {
      return e.starts_with("HOME=") || e.starts_with("USERPROFILE=") ||
             e.starts_with("NYM_HOME_DIR=");
    });
    env.push_back("HOME=" + nymHome);
    env.push_back("USERPROFILE=" + nymHome);
  }
  if (!tmpDir.empty()) {
    // SQLite tries SQLITE_TMPDIR, then TMPDIR, then /var/tmp, /usr/tmp and
    // /tmp; the confinement lets the client write only the first two.
    std::erase_if(env, [](const std::string& e) {
      return e.starts_with("TMPDIR=") || e.starts_with("SQLITE_TMPDIR=");
    });
    env.push_back("TMPDIR=" + tmpDir);
    env.push_back("SQLITE_TMPDIR=" + tmpDir);
  }
  return env;
}

std::vector<std::string> childEnv(const std::string& nymHome, const std::string& tmpDir) {
  return childEnvFrom(nymHome, proc::CurrentEnv(), tmpDir);
}

Status initNymClient(const std::string& binPath, const std::string& id, const std::string& nymHome,
                     const Confinement& confinement, const std::string& tmpDir) {
  QV_ASSIGN_OR_RETURN(Spawned init,
                      spawn(binPath, {"init", "--id", id}, childEnv(nymHome, tmpDir), confinement));
  ChildProcess child(init.pid, std::move(init.tail));
  auto ended = proc::Wait(child.pid(), proc::Reap::kNo);
  if (ended && ended->Success()) return {};
  std::optional<ClientEnding> ending = child.Ending();
  if (!ending) return Fail("nym-client init failed");
  return Fail(describeEnding(*ending, "init"));
}

Result<ChildProcess> startNymClient(const std::string& binPath, const std::string& id,
                                    std::int64_t wsPort, const std::string& nymHome,
                                    const Confinement& confinement, const std::string& tmpDir) {
  auto spawned = spawn(binPath, {"run", "--id", id, "--port", std::to_string(wsPort)},
                       childEnv(nymHome, tmpDir), confinement);
  if (!spawned) return FailWrap("nym-client start", std::move(spawned).error());
  registerChild(spawned->pid);
  return ChildProcess(spawned->pid, std::move(spawned->tail), std::move(spawned->confinement));
}

}  // namespace quorvel::reader
