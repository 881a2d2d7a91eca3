// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/env.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "common/fs.h"

namespace quorvel {

// The flag is set under the mutex so that a waiter in realWait cannot test it between its check
// and its sleep; notifying after the lock is released lets a woken waiter take the mutex at once,
// and notify_all ends every pending wait.
void Interrupt::Request() {
  {
    std::lock_guard lock(mu_);
    requested_ = true;
  }
  cv_.notify_all();
}

// Reads under the same mutex as Request, so a request made on another thread is seen.
bool Interrupt::Requested() const {
  std::lock_guard lock(mu_);
  return requested_;
}

// wait_for with a predicate returns the predicate's value, so the negation is true when the pause
// ran out and false when interrupted; the predicate also absorbs spurious wakeups, and an
// interrupt already requested returns false without sleeping.
bool Env::realWait(std::chrono::milliseconds pause, const Interrupt& interrupt) {
  std::unique_lock lock(interrupt.mu_);
  return !interrupt.cv_.wait_for(lock, pause, [&] { return interrupt.requested_; });
}

namespace {

// A name with a NUL byte would reach the kernel cut short and name another
// entry than the one reported; refuse it the way the kernel refuses bad names.
bool hasNul(const std::string& p) { return p.find('\0') != std::string::npos; }

// Each method refuses a name holding NUL, makes the system call, and turns a failure into
// Error::Sys carrying errno, so callers test it with Is().
class RealEnv final : public Env {
 public:
  Result<bool> exists(const std::string& path) override {
    if (hasNul(path)) return Fail(Error::Sys("stat", path, EINVAL));
    struct stat st;
    // lstat makes a dangling symbolic link count as existing; only ENOENT means absent, while
    // other errors such as EACCES or ENOTDIR fail because the answer is unknown.
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    return Fail(Error::Sys("stat", path, errno));
  }

  Result<int> createTemp(std::string& pathTemplate) override {
    if (hasNul(pathTemplate)) return Fail(Error::Sys("create", pathTemplate, EINVAL));
    // mkostemp rewrites the template in place, so the caller's string ends up holding the created
    // name.
    int fd = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
    if (fd < 0) return Fail(Error::Sys("create", pathTemplate, errno));
    return fd;
  }

  Status writeAll(int fd, std::string_view data, const std::string& path) override {
    return fs::WriteAll(fd, data, path);
  }

  Status sync(int fd, const std::string& path) override {
    if (::fsync(fd) != 0) return Fail(Error::Sys("sync", path, errno));
    return {};
  }

  Status close(int fd, const std::string& path) override {
    // Linux releases the descriptor even when close reports an error, so it
    // is never retried.
    if (::close(fd) != 0) return Fail(Error::Sys("close", path, errno));
    return {};
  }

  Status moveNoReplace(const std::string& from, const std::string& to) override {
    if (hasNul(from) || hasNul(to)) return Fail(Error::Sys("rename", from + " " + to, EINVAL));
    // With RENAME_NOREPLACE an existing `to` fails with EEXIST and is returned as is; only the
    // three codes that mean the flag is unsupported fall through to the hard link, which also
    // fails with EEXIST when `to` exists.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      return Fail(Error::Sys("rename", from + " " + to, errno));
    }
    // File systems without RENAME_NOREPLACE: a hard link is just as
    // exclusive. A temporary name left behind by a failed unlink is the same
    // inode and goes at the next start.
    if (::link(from.c_str(), to.c_str()) != 0)
      return Fail(Error::Sys("link", from + " " + to, errno));
    ::unlink(from.c_str());
    return {};
  }

  Status remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return Fail(Error::Sys("remove", path, errno));
    return {};
  }

  Status syncDir(const std::string& dir) override {
    // An empty directory means the current one; kDot is a static string, so the reference stays
    // valid for the whole call.
    const std::string& d = dir.empty() ? kDot : dir;
    int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(Error::Sys("open", d, errno));
    // The descriptor is closed on both the success and the failure path, and a failure of that
    // close is not reported.
    Status s;
    // Some file systems cannot flush a directory and say so with EINVAL;
    // their entries are as durable as they will get.
    if (::fsync(fd) != 0 && errno != EINVAL) s = Fail(Error::Sys("sync", d, errno));
    ::close(fd);
    return s;
  }

  Result<int> open(const std::string& path, int flags, mode_t mode) override {
    if (hasNul(path)) return Fail(Error::Sys("open", path, EINVAL));
    // O_CLOEXEC is added to whatever flags the caller gives.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) return Fail(Error::Sys("open", path, errno));
    return fd;
  }

  Result<std::size_t> readInto(const std::string& path, std::span<std::uint8_t> out) override {
    if (hasNul(path)) return Fail(Error::Sys("open", path, EINVAL));
    return fs::ReadFileInto(path, out);
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (hasNul(from) || hasNul(to)) return Fail(Error::Sys("rename", to, EINVAL));
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail(Error::Sys("rename", to, errno));
    return {};
  }

  Status makeDir(const std::string& dir, mode_t mode) override {
    if (hasNul(dir)) return Fail(Error::Sys("mkdir", dir, EINVAL));
    if (::mkdir(dir.c_str(), mode) != 0) return Fail(Error::Sys("mkdir", dir, errno));
    return {};
  }

  Status makeDirs(const std::string& dir, mode_t mode) override {
    if (hasNul(dir)) return Fail(Error::Sys("mkdir", dir, EINVAL));
    return fs::MkdirAll(dir, mode);
  }

  Status makeTempDir(std::string& pathTemplate) override {
    if (hasNul(pathTemplate)) return Fail(Error::Sys("mkdtemp", pathTemplate, EINVAL));
    if (::mkdtemp(pathTemplate.data()) == nullptr) {
      return Fail(Error::Sys("mkdtemp", pathTemplate, errno));
    }
    return {};
  }

  Status removeAll(const std::string& path) override {
    if (hasNul(path)) return Fail(Error::Sys("unlink", path, EINVAL));
    return fs::RemoveAll(path);
  }

  Status lock(int fd, const std::string& path, bool wait) override {
    // A signal arriving during a blocking wait makes flock fail with EINTR, so only that code
    // retries; with LOCK_NB a held lock returns EWOULDBLOCK at once.
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
      if (errno != EINTR) return Fail(Error::Sys("flock", path, errno));
    }
    return {};
  }

  Result<std::vector<DirEntry>> listDir(const std::string& dir) override {
    if (hasNul(dir)) return Fail(Error::Sys("open", dir, EINVAL));
    // closedir runs on every return path, the error returns included.
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return Fail(Error::Sys("open", dir, errno));
    std::vector<DirEntry> entries;
    for (;;) {
      // readdir returns null both at the end and on error, so errno is cleared before each call
      // and checked after the loop to tell them apart.
      errno = 0;
      const dirent* e = ::readdir(d.get());
      if (e == nullptr) break;
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      // d_type is copied as the file system reports it, DT_UNKNOWN included.
      entries.push_back({std::string(name), e->d_type});
    }
    if (errno != 0) return Fail(Error::Sys("read", dir, errno));
    return entries;
  }

  Result<struct stat> stat(const std::string& path) override {
    if (hasNul(path)) return Fail(Error::Sys("stat", path, EINVAL));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(Error::Sys("stat", path, errno));
    return st;
  }

  Result<struct stat> lstat(const std::string& path) override {
    if (hasNul(path)) return Fail(Error::Sys("stat", path, EINVAL));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Fail(Error::Sys("stat", path, errno));
    return st;
  }

  Result<struct stat> fstat(int fd, const std::string& path) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Fail(Error::Sys("stat", path, errno));
    return st;
  }

  Result<struct stat> lstatAt(int dirFd, const std::string& name) override {
    if (hasNul(name)) return Fail(Error::Sys("stat", name, EINVAL));
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW gives the link itself, relative to the directory descriptor rather than
    // the working directory.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return Fail(Error::Sys("stat", name, errno));
    }
    return st;
  }

  Status removeAt(int dirFd, const std::string& name) override {
    if (hasNul(name)) return Fail(Error::Sys("remove", name, EINVAL));
    // Flags of 0 make unlinkat refuse a directory, which is how removeAt keeps directories from
    // going.
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
      return Fail(Error::Sys("remove", name, errno));
    }
    return {};
  }

  Result<std::string> readFile(const std::string& path) override {
    if (hasNul(path)) return Fail(Error::Sys("open", path, EINVAL));
    return fs::ReadFile(path);
  }

  Result<std::size_t> readAt(int fd, std::span<char> out, off_t offset,
                             const std::string& path) override {
    for (;;) {
      // pread leaves the descriptor's offset unchanged; a short count is returned as read, and
      // only EINTR retries.
      const ssize_t n = ::pread(fd, out.data(), out.size(), offset);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Fail(Error::Sys("read", path, errno));
    }
  }

  Clock::time_point now() override { return Clock::now(); }
  std::chrono::system_clock::time_point wallNow() override {
    return std::chrono::system_clock::now();
  }
  bool waitFor(std::chrono::milliseconds pause, const Interrupt& interrupt) override {
    return realWait(pause, interrupt);
  }

 private:
  // A static member, so that syncDir can bind a reference to it for an empty directory.
  inline static const std::string kDot = ".";
};

}  // namespace

// Walks the chain from `err` through its causes and takes the first code in the generic category;
// for Error::Sys("open", "x", ENOENT) the outer link carries no code, and its FromErrno cause
// gives ENOENT.
int errnoOf(const Error& err) {
  for (const Error* e = &err; e != nullptr; e = e->cause()) {
    if (e->code() && e->code().category() == std::generic_category()) return e->code().value();
  }
  return EIO;
}

Error restateSys(std::string_view op, std::string_view path, Error cause) {
  const Error* coded = &cause;
  while (coded != nullptr &&
         !(coded->code() && coded->code().category() == std::generic_category())) {
    coded = coded->cause();
  }
  // The reason comes from the first link with a generic-category code, found the same way errnoOf
  // finds it; for op "read", path "/a" and a cause carrying EACCES the text becomes "read /a:
  // permission denied".
  std::string reason =
      coded != nullptr ? Error::FromErrno(coded->code().value()).message() : cause.message();
  std::string text(op);
  if (!path.empty()) {
    text += ' ';
    text += path;
  }
  text += ": ";
  text += reason;
  // Restate keeps the whole cause, so Is() still finds its codes under the new text.
  return Error::Restate(std::move(text), std::move(cause));
}

Env& Env::Default() {
  // A function-local static is built once, even when the first calls race, and lives until exit.
  static RealEnv env;
  return env;
}

}  // namespace quorvel
