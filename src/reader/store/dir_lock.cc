// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "common/path.h"

namespace quorvel::reader {

Result<fs::UniqueFd> lockDirectory(const std::string& dir, const std::string& what) {
  const std::string& d = dir.empty() ? std::string(".") : dir;
  fs::UniqueFd fd(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return FailWrap("lock " + what, Error::Sys("open", d, errno));
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      return Fail(fmt::format("{} {} is in use by another quorvel-reader", what, dir));
    }
    return FailWrap("lock " + what, Error::Sys("flock", d, errno));
  }
  return fd;
}

Result<DirLocks> lockReaderDirectories(const std::string& dataDir, const std::string& outDir) {
  DirLocks locks;
  if (!dataDir.empty()) {
    QV_ASSIGN_OR_RETURN(fs::UniqueFd data, lockDirectory(dataDir, "data dir"));
    struct stat held, inbox;
    // flock locks conflict between two descriptors of one process too.
    if (::fstat(data.get(), &held) == 0 && ::stat(outDir.c_str(), &inbox) == 0 &&
        held.st_dev == inbox.st_dev && held.st_ino == inbox.st_ino) {
      locks.push_back(std::move(data));
      return locks;
    }
    locks.push_back(std::move(data));
  }
  QV_ASSIGN_OR_RETURN(fs::UniqueFd inbox, lockDirectory(outDir, "inbox"));
  locks.push_back(std::move(inbox));
  return locks;
}

Status makeDataDir(const std::string& dataDir) {
  struct stat st;
  if (::stat(dataDir.c_str(), &st) == 0) return {};
  if (errno != ENOENT) return FailWrap("data dir", Error::Sys("stat", dataDir, errno));
  const std::string parent = path::Dir(dataDir);
  if (::stat(parent.c_str(), &st) != 0) {
    return FailWrap(fmt::format("data dir {} cannot be reached (is the drive mounted?)", dataDir),
                    Error::Sys("stat", parent, errno));
  }
  if (::mkdir(dataDir.c_str(), 0700) != 0 && errno != EEXIST) {
    return FailWrap("data dir", Error::Sys("mkdir", dataDir, errno));
  }
  return {};
}

}  // namespace quorvel::reader
