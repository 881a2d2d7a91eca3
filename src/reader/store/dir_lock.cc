// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/dir_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/path.h"

namespace quorvel::reader {

Result<fs::UniqueFd> lockDirectory(const std::string& dir, const std::string& what, Env& env) {
  const std::string& d = dir.empty() ? std::string(".") : dir;
  QV_ASSIGN_OR_RETURN_WRAP(const int opened, env.open(d, O_RDONLY | O_DIRECTORY, 0),
                           "lock " + what);
  fs::UniqueFd fd(opened);
  if (Status locked = env.lock(fd.get(), d, /*wait=*/false); !locked) {
    if (locked.error().Is(std::errc::operation_would_block)) {
      return Fail(fmt::format("{} {} is in use by another quorvel-reader", what, dir));
    }
    return FailWrap("lock " + what, std::move(locked).error());
  }
  return fd;
}

Result<DirLocks> lockReaderDirectories(const std::string& dataDir, const std::string& outDir,
                                       const std::string& keyDir, Env& env) {
  DirLocks locks;
  std::vector<std::pair<dev_t, ino_t>> held;
  const std::pair<const std::string&, const char*> dirs[] = {
      {dataDir, "data dir"}, {keyDir, "key dir"}, {outDir, "inbox"}};
  for (const auto& [dir, what] : dirs) {
    if (dir.empty() && std::string_view(what) != "inbox") continue;
    // flock locks conflict between two descriptors of one process too: a
    // directory that is two of the three is locked once.
    struct stat st;
    const std::string& d = dir.empty() ? std::string(".") : dir;
    if (::stat(d.c_str(), &st) == 0 &&
        std::find(held.begin(), held.end(), std::pair{st.st_dev, st.st_ino}) != held.end()) {
      continue;
    }
    QV_ASSIGN_OR_RETURN(fs::UniqueFd lock, lockDirectory(dir, what, env));
    if (::fstat(lock.get(), &st) == 0) held.emplace_back(st.st_dev, st.st_ino);
    locks.push_back(std::move(lock));
  }
  return locks;
}

Status makeDataDir(const std::string& dataDir, Env& env) {
  struct stat st;
  if (::stat(dataDir.c_str(), &st) == 0) return {};
  if (errno != ENOENT) return FailWrap("data dir", Error::Sys("stat", dataDir, errno));
  // "usb/q/" names the directory q: its parent is usb, as for "usb/q".
  const std::string parent = path::Dir(path::Clean(dataDir));
  if (::stat(parent.c_str(), &st) != 0) {
    return FailWrap(fmt::format("data dir {} cannot be reached (is the drive mounted?)", dataDir),
                    Error::Sys("stat", parent, errno));
  }
  if (Status made = env.makeDir(dataDir, 0700); !made && !made.error().Is(std::errc::file_exists)) {
    return FailWrap("data dir", std::move(made).error());
  }
  return {};
}

}  // namespace quorvel::reader
