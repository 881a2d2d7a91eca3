// SPDX-License-Identifier: GPL-3.0-or-later
// An Env that passes every call to another one, logs it, and can make
// chosen calls fail with an errno of the test's choice, refuse names as vfat
// does, or skip the flushes where only names are under test.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/env.h"

namespace quorvel::reader::testing {

class FaultFs final : public EnvWrapper {
 public:
  explicit FaultFs(Env& target = Env::Default()) : EnvWrapper(target) {}

  int failAt = 0;                    // the 1-based number of the call that fails; 0 for none
  std::vector<std::string> failOps;  // every call of these operations fails
  int failErrno = EIO;
  std::vector<std::string>* trace = nullptr;  // receives each operation's name
  int calls = 0;
  // Moves to a name for which this is true fail with refuseErrno, as vfat's
  // do for names with characters it does not take (EINVAL from rename, then
  // EPERM from link).
  std::function<bool(const std::string& name)> refusesName;
  int refuseErrno = EPERM;
  bool skipSyncs = false;

  Result<bool> exists(const std::string& p) override {
    if (fails("exists")) return injected(p);
    return real().exists(p);
  }
  Result<int> createTemp(std::string& t) override {
    if (fails("createTemp")) return injected(t);
    return real().createTemp(t);
  }
  Status writeAll(int fd, std::string_view data, const std::string& p) override {
    if (fails("writeAll")) return injected(p);
    return real().writeAll(fd, data, p);
  }
  Status sync(int fd, const std::string& p) override {
    if (fails("sync")) return injected(p);
    if (skipSyncs) return {};
    return real().sync(fd, p);
  }
  Status close(int fd, const std::string& p) override {
    // The descriptor is released whatever close reports.
    bool fail = fails("close");
    Status s = real().close(fd, p);
    if (fail) return injected(p);
    return s;
  }
  Status moveNoReplace(const std::string& from, const std::string& to) override {
    if (fails("moveNoReplace")) return injected(to);
    if (refusesName && refusesName(to.substr(to.rfind('/') + 1))) {
      return Fail(Error::Sys("link", from + " " + to, refuseErrno));
    }
    return real().moveNoReplace(from, to);
  }
  Status remove(const std::string& p) override {
    if (fails("remove")) return injected(p);
    return real().remove(p);
  }
  Status syncDir(const std::string& d) override {
    if (fails("syncDir")) return injected(d);
    if (skipSyncs) return {};
    return real().syncDir(d);
  }
  Result<int> open(const std::string& p, int flags, mode_t mode) override {
    if (fails("open")) return injected(p);
    return real().open(p, flags, mode);
  }
  Result<std::size_t> readInto(const std::string& p, std::span<std::uint8_t> out) override {
    if (fails("readInto")) return injected(p);
    return real().readInto(p, out);
  }
  Status rename(const std::string& from, const std::string& to) override {
    if (fails("rename")) return injected(to);
    return real().rename(from, to);
  }
  Status makeDir(const std::string& d, mode_t mode) override {
    if (fails("makeDir")) return injected(d);
    return real().makeDir(d, mode);
  }
  Status makeDirs(const std::string& d, mode_t mode) override {
    if (fails("makeDirs")) return injected(d);
    return real().makeDirs(d, mode);
  }
  Status makeTempDir(std::string& t) override {
    if (fails("makeTempDir")) return injected(t);
    return real().makeTempDir(t);
  }
  Status removeAll(const std::string& p) override {
    if (fails("removeAll")) return injected(p);
    return real().removeAll(p);
  }
  Status lock(int fd, const std::string& p, bool wait) override {
    if (fails("lock")) return injected(p);
    return real().lock(fd, p, wait);
  }
  Result<std::vector<DirEntry>> listDir(const std::string& d) override {
    if (fails("listDir")) return injected(d);
    return real().listDir(d);
  }
  Result<struct stat> stat(const std::string& p) override {
    if (fails("stat")) return injected(p);
    return real().stat(p);
  }
  Result<struct stat> lstat(const std::string& p) override {
    if (fails("lstat")) return injected(p);
    return real().lstat(p);
  }
  Result<struct stat> fstat(int fd, const std::string& p) override {
    if (fails("fstat")) return injected(p);
    return real().fstat(fd, p);
  }
  Result<struct stat> lstatAt(int dirFd, const std::string& name) override {
    if (fails("lstatAt")) return injected(name);
    return real().lstatAt(dirFd, name);
  }
  Status removeAt(int dirFd, const std::string& name) override {
    if (fails("removeAt")) return injected(name);
    return real().removeAt(dirFd, name);
  }
  Result<std::string> readFile(const std::string& p) override {
    if (fails("readFile")) return injected(p);
    return real().readFile(p);
  }
  Result<std::size_t> readAt(int fd, std::span<char> out, off_t offset,
                             const std::string& p) override {
    if (fails("readAt")) return injected(p);
    return real().readAt(fd, out, offset, p);
  }

 private:
  Env& real() const { return target(); }
  bool fails(const char* op) {
    ++calls;
    if (trace) trace->push_back(op);
    return calls == failAt || std::find(failOps.begin(), failOps.end(), op) != failOps.end();
  }
  std::unexpected<Error> injected(const std::string& p) const {
    return Fail(Error::Sys("injected", p, failErrno));
  }
};

}  // namespace quorvel::reader::testing
