// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/dir_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/path.h"

namespace quorvel::reader {

namespace {

Result<fs::UniqueFd> openDir(const std::string& dir, const std::string& what, Env& env) {
  const std::string& d = dir.empty() ? std::string(".") : dir;
  QV_ASSIGN_OR_RETURN_WRAP(const int opened, env.open(d, O_RDONLY | O_DIRECTORY, 0),
                           "lock " + what);
  return fs::UniqueFd(opened);
}

Status lockOpened(const fs::UniqueFd& fd, const std::string& dir, const std::string& what,
                  Env& env) {
  const std::string& d = dir.empty() ? std::string(".") : dir;
  if (Status locked = env.lock(fd.get(), d, /*wait=*/false); !locked) {
    if (locked.error().Is(std::errc::operation_would_block)) {
      // The cause is kept, so that a waiting caller tells this from other
      // failures by its code.
      return Fail(
          Error::Restate(fmt::format("{} {} is in use by another quorvel-reader", what, dir),
                         std::move(locked).error()));
    }
    return FailWrap("lock " + what, std::move(locked).error());
  }
  return {};
}

}  // namespace

Result<fs::UniqueFd> lockDirectory(const std::string& dir, const std::string& what, Env& env) {
  QV_ASSIGN_OR_RETURN(fs::UniqueFd fd, openDir(dir, what, env));
  QV_RETURN_IF_ERROR(lockOpened(fd, dir, what, env));
  return fd;
}

Result<DirLocks> lockReaderDirectories(const std::string& dataDir, const std::string& outDir,
                                       const std::string& keyDir, Env& env) {
  struct Opened {
    fs::UniqueFd fd;
    std::pair<dev_t, ino_t> id;
    const std::string* dir;
    const char* what;
  };
  std::vector<Opened> opened;
  const std::pair<const std::string&, const char*> dirs[] = {
      {dataDir, "data dir"}, {keyDir, "key dir"}, {outDir, "inbox"}};
  for (const auto& [dir, what] : dirs) {
    if (dir.empty() && std::string_view(what) != "inbox") continue;
    QV_ASSIGN_OR_RETURN(fs::UniqueFd fd, openDir(dir, what, env));
    // flock locks conflict between two descriptors of one process too: a
    // directory that is two of the three is locked once. The directory is
    // told by what was opened, so a name that changes meanwhile cannot lock
    // one directory twice.
    QV_ASSIGN_OR_RETURN_WRAP(const struct stat st,
                             env.fstat(fd.get(), dir.empty() ? std::string(".") : dir),
                             std::string("lock ") + what);
    const std::pair id{st.st_dev, st.st_ino};
    if (std::ranges::any_of(opened, [&](const Opened& o) { return o.id == id; })) continue;
    opened.push_back({std::move(fd), id, &dir, what});
  }
  // One order for every reader, whatever role a directory has for it.
  std::ranges::sort(opened, {}, &Opened::id);
  DirLocks locks;
  for (Opened& o : opened) {
    QV_RETURN_IF_ERROR(lockOpened(o.fd, *o.dir, o.what, env));
    locks.push_back(std::move(o.fd));
  }
  return locks;
}

Result<DirLocks> lockReaderDirectories(const std::string& dataDir, const std::string& outDir,
                                       const std::string& keyDir, Env& env, const HeldWait& held) {
  bool told = false;
  for (;;) {
    // A failed try closes what it took: nothing is held while waiting.
    Result<DirLocks> locks = lockReaderDirectories(dataDir, outDir, keyDir, env);
    if (locks || !locks.error().Is(std::errc::operation_would_block)) return locks;
    if (!told && held.onHeld) held.onHeld(locks.error());
    told = true;
    if (!held.wait || !held.wait(held.pause))
      return FailWrap("stopped while waiting", std::move(locks).error());
  }
}

Status makeDataDir(const std::string& dataDir, Env& env) {
  Result<struct stat> there = env.stat(dataDir);
  if (there) return {};
  if (!there.error().Is(std::errc::no_such_file_or_directory)) {
    return FailWrap("data dir", std::move(there).error());
  }
  // "usb/q/" names the directory q: its parent is usb, as for "usb/q".
  const std::string parent = path::Dir(path::Clean(dataDir));
  if (Result<struct stat> up = env.stat(parent); !up) {
    return FailWrap(fmt::format("data dir {} cannot be reached (is the drive mounted?)", dataDir),
                    std::move(up).error());
  }
  if (Status made = env.makeDir(dataDir, 0700); !made && !made.error().Is(std::errc::file_exists)) {
    return FailWrap("data dir", std::move(made).error());
  }
  return {};
}

}  // namespace quorvel::reader
