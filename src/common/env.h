// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader asks of the operating system that a test may want to
// steer: the file-system calls that create, read, write, make durable,
// rename, list, stat, lock and remove its files and directories, the clocks,
// and waiting. Every
// part takes an Env, so that a test can make one call fail, stamp files with
// a fixed time, or let backoff pauses pass without sleeping.
//
// Thread safety: the default Env keeps no state and may be shared; a
// wrapper is as safe as what it adds.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace quorvel {

// A request to stop that ends a wait at once: Close of the reader, or a stop
// signal during the start. Once requested it stays requested.
class Interrupt {
 public:
  void Request();
  bool Requested() const;

 private:
  friend class Env;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool requested_ = false;
};

// One entry of a directory as listed: its name and the kind the directory
// reports for it (a DT_* value of dirent.h; DT_UNKNOWN where the file system
// does not tell).
struct DirEntry {
  std::string name;
  unsigned char type = 0;

  bool operator==(const DirEntry&) const = default;
};

// Every file-system failure carries its errno value, so callers test codes
// with Is().
class Env {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~Env() = default;

  // The system calls themselves, the real clocks and real waits.
  static Env& Default();

  // Whether an entry of that name exists, whatever its kind; symbolic links
  // are not followed. Fails when the query cannot tell.
  virtual Result<bool> exists(const std::string& path) = 0;
  // mkostemp: replaces the trailing "XXXXXX" of `pathTemplate` and creates
  // that file exclusively with mode 0600. Returns the open descriptor.
  virtual Result<int> createTemp(std::string& pathTemplate) = 0;
  virtual Status writeAll(int fd, std::string_view data, const std::string& path) = 0;
  virtual Status sync(int fd, const std::string& path) = 0;
  // Releases `fd` even when it reports a failure.
  virtual Status close(int fd, const std::string& path) = 0;
  // Gives `from` the name `to` unless `to` exists, which fails with EEXIST.
  virtual Status moveNoReplace(const std::string& from, const std::string& to) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Makes the directory's entries durable.
  virtual Status syncDir(const std::string& dir) = 0;
  // open(2) of `path` with `flags` and O_CLOEXEC; `mode` for a file it
  // creates. Returns the open descriptor.
  virtual Result<int> open(const std::string& path, int flags, mode_t mode) = 0;
  // Reads the file from its start into `out` until the file ends or `out` is
  // full; returns the number of bytes read. The bytes go nowhere but `out`,
  // which may be guarded memory.
  virtual Result<std::size_t> readInto(const std::string& path, std::span<std::uint8_t> out) = 0;
  // Gives `from` the name `to`, replacing the entry there. Fails as
  // "rename <to>: <reason>".
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Creates the one directory `dir`; any entry of that name fails with
  // EEXIST.
  virtual Status makeDir(const std::string& dir, mode_t mode) = 0;
  // Creates `dir` and every missing parent; an existing directory is
  // accepted as it is.
  virtual Status makeDirs(const std::string& dir, mode_t mode) = 0;
  // mkdtemp: replaces the trailing "XXXXXX" of `pathTemplate` and creates
  // that directory with mode 0700.
  virtual Status makeTempDir(std::string& pathTemplate) = 0;
  // Removes `path` and everything below it; a missing `path` is no failure.
  virtual Status removeAll(const std::string& path) = 0;
  // Takes an exclusive flock on the file open at `fd`. Without `wait`, a
  // lock held by another descriptor fails at once with EWOULDBLOCK.
  virtual Status lock(int fd, const std::string& path, bool wait) = 0;
  // The entries of the directory `dir`, "." and ".." left out, in the order
  // the directory gives them.
  virtual Result<std::vector<DirEntry>> listDir(const std::string& dir) = 0;
  // stat(2), following a symbolic link; lstat(2), the entry itself.
  virtual Result<struct stat> stat(const std::string& path) = 0;
  virtual Result<struct stat> lstat(const std::string& path) = 0;
  // fstat(2) of the file open at `fd`, named `path` in errors.
  virtual Result<struct stat> fstat(int fd, const std::string& path) = 0;
  // The entry `name` of the directory open at `dirFd`, links not followed.
  // Errors name the entry as given.
  virtual Result<struct stat> lstatAt(int dirFd, const std::string& name) = 0;
  // Removes the entry `name` of the directory open at `dirFd` as the entry
  // itself: a link goes as a link, a directory fails with EISDIR. Errors
  // name the entry as given.
  virtual Status removeAt(int dirFd, const std::string& name) = 0;
  // The whole file.
  virtual Result<std::string> readFile(const std::string& path) = 0;
  // pread(2): up to out.size() bytes from `offset` of the file open at `fd`;
  // 0 at its end.
  virtual Result<std::size_t> readAt(int fd, std::span<char> out, off_t offset,
                                     const std::string& path) = 0;

  // The monotonic clock that pauses and budgets are measured on.
  virtual Clock::time_point now() = 0;
  // The wall clock that stored files are named after.
  virtual std::chrono::system_clock::time_point wallNow() = 0;
  // Waits `pause`, or less once `interrupt` is requested. False when the
  // wait ended by the interrupt.
  virtual bool waitFor(std::chrono::milliseconds pause, const Interrupt& interrupt) = 0;

 protected:
  // The real wait, for the default Env and for a wrapper that keeps it.
  static bool realWait(std::chrono::milliseconds pause, const Interrupt& interrupt);
};

// The errno value that `err` or one of its causes carries; EIO when none
// does.
int errnoOf(const Error& err);

// "<op> <path>: <reason>" for a failure that `cause` reports in words of its
// own: the reason is the text of the errno value it carries, or its message
// when it carries none. The cause is kept, so that Is() finds its codes.
Error restateSys(std::string_view op, std::string_view path, Error cause);

// An Env that passes every call on to another: a test derives from it and
// overrides only what it steers.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& target() const { return target_; }

  Result<bool> exists(const std::string& path) override { return target_.exists(path); }
  Result<int> createTemp(std::string& pathTemplate) override {
    return target_.createTemp(pathTemplate);
  }
  Status writeAll(int fd, std::string_view data, const std::string& path) override {
    return target_.writeAll(fd, data, path);
  }
  Status sync(int fd, const std::string& path) override { return target_.sync(fd, path); }
  Status close(int fd, const std::string& path) override { return target_.close(fd, path); }
  Status moveNoReplace(const std::string& from, const std::string& to) override {
    return target_.moveNoReplace(from, to);
  }
  Status remove(const std::string& path) override { return target_.remove(path); }
  Status syncDir(const std::string& dir) override { return target_.syncDir(dir); }
  Result<int> open(const std::string& path, int flags, mode_t mode) override {
    return target_.open(path, flags, mode);
  }
  Result<std::size_t> readInto(const std::string& path, std::span<std::uint8_t> out) override {
    return target_.readInto(path, out);
  }
  Status rename(const std::string& from, const std::string& to) override {
    return target_.rename(from, to);
  }
  Status makeDir(const std::string& dir, mode_t mode) override {
    return target_.makeDir(dir, mode);
  }
  Status makeDirs(const std::string& dir, mode_t mode) override {
    return target_.makeDirs(dir, mode);
  }
  Status makeTempDir(std::string& pathTemplate) override {
    return target_.makeTempDir(pathTemplate);
  }
  Status removeAll(const std::string& path) override { return target_.removeAll(path); }
  Status lock(int fd, const std::string& path, bool wait) override {
    return target_.lock(fd, path, wait);
  }
  Result<std::vector<DirEntry>> listDir(const std::string& dir) override {
    return target_.listDir(dir);
  }
  Result<struct stat> stat(const std::string& path) override { return target_.stat(path); }
  Result<struct stat> lstat(const std::string& path) override { return target_.lstat(path); }
  Result<struct stat> fstat(int fd, const std::string& path) override {
    return target_.fstat(fd, path);
  }
  Result<struct stat> lstatAt(int dirFd, const std::string& name) override {
    return target_.lstatAt(dirFd, name);
  }
  Status removeAt(int dirFd, const std::string& name) override {
    return target_.removeAt(dirFd, name);
  }
  Result<std::string> readFile(const std::string& path) override { return target_.readFile(path); }
  Result<std::size_t> readAt(int fd, std::span<char> out, off_t offset,
                             const std::string& path) override {
    return target_.readAt(fd, out, offset, path);
  }
  Clock::time_point now() override { return target_.now(); }
  std::chrono::system_clock::time_point wallNow() override { return target_.wallNow(); }
  bool waitFor(std::chrono::milliseconds pause, const Interrupt& interrupt) override {
    return target_.waitFor(pause, interrupt);
  }

 private:
  Env& target_;
};

}  // namespace quorvel
