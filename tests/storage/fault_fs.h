// A StorageFs that passes every call to the real one, logs it, and can make
// chosen calls fail with an errno of the test's choice.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "reader/storage_fs.h"

namespace quorvel::reader::testing {

class FaultFs final : public StorageFs {
 public:
  int failAt = 0;                    // the 1-based number of the call that fails; 0 for none
  std::vector<std::string> failOps;  // every call of these operations fails
  int failErrno = EIO;
  std::vector<std::string>* trace = nullptr;  // receives each operation's name
  int calls = 0;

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
    return real().moveNoReplace(from, to);
  }
  Status remove(const std::string& p) override {
    if (fails("remove")) return injected(p);
    return real().remove(p);
  }
  Status syncDir(const std::string& d) override {
    if (fails("syncDir")) return injected(d);
    return real().syncDir(d);
  }

 private:
  static StorageFs& real() { return realStorageFs(); }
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
