// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/locked_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>
#include <utility>

namespace quorvel {

// Whether the locked descriptor is still the file at the name: fstat gives the file held, and
// lstat gives the one the name now points to without following a link.
Result<fs::UniqueFd> openLockedFile(Env& env, const std::string& file, int flags) {
  for (;;) {
    QV_ASSIGN_OR_RETURN(const int opened, env.open(file, flags | O_NOFOLLOW | O_NONBLOCK, 0600));
    fs::UniqueFd fd(opened);
    if (Status locked = env.lock(fd.get(), file, /*wait=*/true); !locked) {
      return Fail(restateSys("lock", file, std::move(locked).error()));
    }
    QV_ASSIGN_OR_RETURN(const struct stat held, env.fstat(fd.get(), file));
    Result<struct stat> named = env.lstat(file);
    if (!named) {
      // The file was removed while this process waited for the lock, so the loop opens the name
      // again.
      if (named.error().Is(std::errc::no_such_file_or_directory)) continue;
      return Fail(std::move(named).error());
    }
    // A different device or inode means a new file was renamed over the name, so the next pass
    // locks that file instead.
    if (held.st_dev == named->st_dev && held.st_ino == named->st_ino) return fd;
  }
}

}  // namespace quorvel
