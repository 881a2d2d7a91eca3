// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system calls that submission storage makes, behind one seam so
// that a test can make any single call fail, the clock it stamps submissions
// with, and what it keeps from one submission to the next.
//
// Thread safety: the real implementation keeps no state and may be shared.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/store/name_counters.h"

namespace quorvel::reader {

// Every failure carries its errno value, so callers test codes with Is().
class StorageFs {
 public:
  virtual ~StorageFs() = default;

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
};

// The system calls themselves.
StorageFs& realStorageFs();

// What storage depends on besides its arguments.
struct StorageEnv {
  StorageFs* fs = &realStorageFs();
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  // Where the searches for free names start, shared by the submissions of
  // one receive task; without it each submission starts afresh.
  NameCounters* names = nullptr;
  // Asked between files; once it answers true the submission ends after the
  // file at hand. Unset means never.
  std::function<bool()> stopRequested;
};

}  // namespace quorvel::reader
